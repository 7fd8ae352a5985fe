/*
 * Starts the application at log-on through one per-user entry, a Run value in the Windows registry
 * or an autostart desktop file elsewhere. init or initWith has to run first, because the entry's
 * name and command are built from the two static strings they set. setEnabled writes what
 * command() returns, and isEnabled checks the stored text against the same path, so a change to
 * the quoting needs the matching change on the reading side.
 */
#include "runtime/desktop/run_on_boot.h"

#include "config/build_settings.h"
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
    initWith(QString::fromStdString(Config::productName()),
             launchPath(QCoreApplication::applicationFilePath(), QString::fromUtf8(build::kInstalledExecutable)));
}

QString RunOnBoot::launchPath(const QString& running, const QString& installed) {
    if (installed.isEmpty()) return running;
    // Both paths are resolved through links before comparing. If /usr/bin/q links to /opt/q-2/q
    // and the latter is running, /usr/bin/q is returned. The empty test matters because two paths
    // that do not resolve would otherwise compare equal.
    const QString target = QFileInfo(installed).canonicalFilePath();  // empty when not installed
    return !target.isEmpty() && target == QFileInfo(running).canonicalFilePath() ? installed : running;
}

void RunOnBoot::initWith(const QString& appName, const QString& executablePath) {
    appName_ = appName;
    // Kept in native form, so C:/A/q.exe is stored as C:\A\q.exe on Windows; the written command
    // and the later comparison both use it.
    executablePath_ = QDir::toNativeSeparators(executablePath);
}

QString RunOnBoot::appName() { return appName_; }
QString RunOnBoot::executablePath() { return executablePath_; }

QString RunOnBoot::command() {
#ifdef _WIN32
    // A Windows path cannot contain a double quote, so nothing inside needs escaping.
    return QLatin1Char('"') + executablePath_ + QLatin1Char('"');
#else
    // Desktop-entry quoting: a literal % is %%; inside double quotes, escape
    // " ` $ and backslash; then escape backslashes once more for the key
    // file's string value.
    QString quoted;
    // The path /opt/a$b leaves this loop as /opt/a\$b and the replace below makes it /opt/a\\$b. A
    // backslash in the path ends up as four, and 50% as 50%%.
    for (const QChar c : executablePath_) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
        if (c == u'%') quoted += u'%';
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
#endif
}

#ifdef _WIN32

namespace {
// Earlier versions wrote the bare path; the quoted form is written now. Both
// name this executable; Windows paths compare without case.
bool namesThisExecutable(const QString& value) {
    const QString path = RunOnBoot::executablePath();
    return value.compare(RunOnBoot::command(), Qt::CaseInsensitive) == 0 ||
           value.compare(path, Qt::CaseInsensitive) == 0;
}

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The caller owns the returned key and must close it. Full access is requested even for reading,
// so isEnabled throws as well when the key cannot be opened for writing.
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
    // The first query passes no buffer and only learns the type and the size. A missing value or
    // one of another type counts as not enabled.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The size is in bytes: 22 bytes make 11 wide characters. A stored terminator is among
        // them and is stripped below, since it would spoil the comparison.
        std::wstring data(size / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            while (!data.empty() && data.back() == L'\0') data.pop_back();
            enabled = namesThisExecutable(QString::fromStdWString(data));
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
        // The length is in bytes and includes the terminating null, so a command of 10 characters
        // is written as 22 bytes.
        const LONG rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) throw Error("cannot write Run value, error " + std::to_string(rc));
        return;
    }
    // A value that is absent or names another program is left alone, so disabling twice does
    // nothing the second time.
    if (!isEnabled()) return;
    HKEY key = openRunKey();
    const LONG rc = RegDeleteValueW(key, appName_.toStdWString().c_str());
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw Error("cannot delete Run value, error " + std::to_string(rc));
}

#else

namespace {
// On Linux, with XDG_CONFIG_HOME unset and the name App, this gives
// ~/.config/autostart/App.desktop. An entry written under a different name is not found.
QString entryPath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
    return dir + QLatin1Char('/') + RunOnBoot::appName() + QStringLiteral(".desktop");
}

// The keys of the [Desktop Entry] group that decide whether the entry runs us.
struct Entry {
    // Stays false when the file cannot be opened for whatever reason, so an unreadable entry is
    // treated like none.
    bool exists = false;
    // Still escaped and quoted as in the file; execProgram undoes that.
    QString exec;
    bool switchedOff = false;  // Hidden=true or X-GNOME-Autostart-enabled=false
};

// Keys in other groups are ignored. A repeated Exec keeps the last value, while switchedOff, once
// set, is not cleared by a later line.
Entry readEntry(const QString& path) {
    Entry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entry;
    entry.exists = true;
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        // Only the first = splits the line, so a path like /opt/a=b/q stays whole. A comment such
        // as #Exec=x yields the key #Exec, which matches nothing.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec")) entry.exec = value;
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true")) entry.switchedOff = true;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            entry.switchedOff = true;
    }
    return entry;
}

// The program an Exec value starts: the key file's string escapes undone,
// then one double-quoted argument, or else the whole value as a bare path
// (what earlier versions wrote), with %% read as %.
QString execProgram(const QString& value) {
    QString text;
    // Layers come off in the reverse order of command(): /opt/a\\$b becomes /opt/a\$b here and
    // /opt/a$b in the quoted loop below. A lone backslash at the very end is kept.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's') text += u' ';
        else if (next == u'n') text += u'\n';
        else if (next == u't') text += u'\t';
        else if (next == u'r') text += u'\r';
        else text += next;
    }
    QString program;
    if (text.startsWith(u'"')) {
        // Stops at the closing quote or at the end of the text. An escaped quote is stepped over
        // together with its backslash, so it does not close the argument.
        qsizetype i = 1;
        for (; i < text.size() && text[i] != u'"'; ++i) {
            if (text[i] == u'\\' && i + 1 < text.size()) ++i;
            program += text[i];
        }
        // The empty result matches no real path, so an entry that starts this program with extra
        // arguments is not taken for ours.
        if (i >= text.size() || !text.mid(i + 1).trimmed().isEmpty()) return {};  // unterminated, or arguments follow
    } else {
        program = text;
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool namesThisExecutable(const Entry& entry) {
    // The comparison is by exact text, with case and without resolving links.
    return entry.exists && !entry.exec.isEmpty() && execProgram(entry.exec) == RunOnBoot::executablePath();
}
}  // namespace

bool RunOnBoot::isEnabled() {
    const Entry entry = readEntry(entryPath());
    // An entry of ours that is switched off reads as disabled; enabling then rewrites the file
    // without the switch.
    return namesThisExecutable(entry) && !entry.switchedOff;
}

void RunOnBoot::setEnabled(bool value) {
    const QString path = entryPath();
    if (value) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw Error("cannot create " + QFileInfo(path).absolutePath().toStdString());
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
        // leaves the previous entry as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            throw Error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        QTextStream out(&file);
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << appName_ << "\n"
            << "Exec=" << command() << "\n"
            << "X-GNOME-Autostart-enabled=true\n";
        // The stream buffers its text; without this flush the commit could store an incomplete
        // file.
        out.flush();
        if (!file.commit()) throw Error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        logger().i(QStringLiteral("Launch at startup enabled: ") + path);
        return;
    }
    // An entry of ours that the desktop switched off is removed too.
    if (!namesThisExecutable(readEntry(path))) return;
    if (!QFile::remove(path)) throw Error("cannot remove " + path.toStdString());
    logger().i(QStringLiteral("Launch at startup disabled: ") + path);
}

#endif

}  // namespace quarnel
