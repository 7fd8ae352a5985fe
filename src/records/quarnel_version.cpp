/*
 * Turns version texts into numbers so that versions compare as integers. The constructor, the JSON
 * reader and the application's own version all use versionNumber(), which logs unreadable text and
 * yields 0 instead of throwing.
 */
#include "records/quarnel_version.h"

#include "config/config.h"
#include "runtime/logger.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace quarnel {

namespace {

// Each part shifts the sum by a thousand: "2.14.3" goes 2, 2014, 2014003. The order holds while
// minor and patch stay below 1000. Parts after the third are ignored, but "1.2.3-beta" is
// unreadable because its third part is not all digits.
qint64 versionNumber(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    qint64 number = 0;
    bool readable = parts.size() >= 3;
    for (int i = 0; readable && i < 3; ++i) {
        // Digits only: toLongLong would also take signs and blanks.
        const QString& part = parts[i];
        // Nine digits at most keep the combined number well inside qint64.
        bool ok = !part.isEmpty() && part.size() <= 9 &&
                  std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        const qint64 value = ok ? part.toLongLong(&ok) : 0;
        readable = ok;
        number = number * 1000 + value;
    }
    if (!readable) {
        logger().e(QStringLiteral("Unknown version number from platform API: ") + text);
        return 0;
    }
    return number;
}

}  // namespace

QuarnelVersion::QuarnelVersion(QString versionText) : version(std::move(versionText)) {
    // Empty text keeps the number 0 without the error log, so a default-constructed version is
    // silent.
    if (!version.isEmpty()) number = versionNumber(version);
}

QuarnelVersion QuarnelVersion::fromJson(const Json& obj) {
    QuarnelVersion v;
    v.version = strict::string(obj, "version");
    v.number = versionNumber(v.version);
    return v;
}

QCoro::Task<QuarnelVersion> QuarnelVersion::currentAppVersion() {
    QString text = QCoreApplication::applicationVersion();
    // The configured version stands in when the application has set none.
    if (text.isEmpty()) text = QString::fromStdString(Config::version());
    QuarnelVersion v;
    v.version = text;
    v.number = versionNumber(text);
    co_return v;
}

Json QuarnelVersion::toJson() const {
    Json out = Json::object();
    out["version"] = quarnel::toJson(version);
    return out;
}

}  // namespace quarnel
