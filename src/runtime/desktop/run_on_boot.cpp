#include "runtime/desktop/run_on_boot.h"

#include "config/config.h"
#include "runtime/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quarnel {

QString RunOnBoot::appName_;
QString RunOnBoot::executablePath_;

void RunOnBoot::init() {
    initWith(QString::fromStdString(Config::productName()), QCoreApplication::applicationFilePath());
}

void RunOnBoot::initWith(const QString& appName, const QString& executablePath) {
    appName_ = appName;
    executablePath_ = QDir::toNativeSeparators(executablePath);
}

QString RunOnBoot::appName() { return appName_; }
QString RunOnBoot::executablePath() { return executablePath_; }

QString RunOnBoot::command() {
#ifdef _WIN32
    return QLatin1Char('"') + executablePath_ + QLatin1Char('"');
#else
    // Desktop-entry quoting: inside double quotes, escape " ` $ and backslash;
    // then escape backslashes once more for the key file's string value.
    QString quoted;
    for (const QChar c : executablePath_) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
#endif
}

#ifdef _WIN32

namespace {
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

HKEY openRunKey() {
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) throw RunOnBoot::Error("cannot open Run key, error " + std::to_string(rc));
    return key;
}
}  // namespace

bool RunOnBoot::isEnabled() {
    HKEY key = openRunKey();
    const std::wstring name = appName_.toStdWString();
    DWORD type = 0, size = 0;
    bool enabled = false;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::wstring data(size / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            while (!data.empty() && data.back() == L'\0') data.pop_back();
            enabled = QString::fromStdWString(data) == command();
        }
    }
    RegCloseKey(key);
    return enabled;
}

void RunOnBoot::setEnabled(bool value) {
    if (value) {
        HKEY key = openRunKey();
        const std::wstring name = appName_.toStdWString();
        const std::wstring data = command().toStdWString();
        const LONG rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) throw Error("cannot write Run value, error " + std::to_string(rc));
        return;
    }
    if (!isEnabled()) return;
    HKEY key = openRunKey();
    const LONG rc = RegDeleteValueW(key, appName_.toStdWString().c_str());
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw Error("cannot delete Run value, error " + std::to_string(rc));
}

#else

namespace {
QString entryPath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
    return dir + QLatin1Char('/') + RunOnBoot::appName() + QStringLiteral(".desktop");
}

QString execOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("Exec="))) return line.mid(5);
    }
    return {};
}
}  // namespace

bool RunOnBoot::isEnabled() {
    const QString path = entryPath();
    return QFile::exists(path) && execOf(path) == command();
}

void RunOnBoot::setEnabled(bool value) {
    const QString path = entryPath();
    if (value) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw Error("cannot create " + QFileInfo(path).absolutePath().toStdString());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            throw Error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        QTextStream out(&file);
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << appName_ << "\n"
            << "Exec=" << command() << "\n"
            << "X-GNOME-Autostart-enabled=true\n";
        out.flush();
        if (!file.commit()) throw Error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        logger().i(QStringLiteral("Launch at startup enabled: ") + path);
        return;
    }
    if (!isEnabled()) return;
    if (!QFile::remove(path)) throw Error("cannot remove " + path.toStdString());
    logger().i(QStringLiteral("Launch at startup disabled: ") + path);
}

#endif

}  // namespace quarnel
