#include "state/quarnel_preferences.h"

#include "i18n/app_locale_utils.h"

#include <QSettings>

namespace quarnel {

namespace {
QSettings& store() {
    // QSettings keeps an in-memory copy and writes it back on its own.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quarnel"),
                              QStringLiteral("Quarnel Orlix"));
    return settings;
}

QString key(const char* name) { return QString::fromLatin1(QuarnelPreferences::kPrefix) + QLatin1String(name); }
}  // namespace

void QuarnelPreferences::init() { store().sync(); }

QString QuarnelPreferences::storedLanguage() { return store().value(key("language")).toString(); }

QString QuarnelPreferences::getLanguage() {
    const QString stored = storedLanguage();
    if (!stored.isEmpty()) return stored;
    return languageCode(AppLocaleUtils::findDeviceLocale());
}

void QuarnelPreferences::setLanguage(const QString& code) { store().setValue(key("language"), code); }

bool QuarnelPreferences::getKillSwitch() { return store().value(key("kill_switch"), false).toBool(); }
void QuarnelPreferences::setKillSwitch(bool value) { store().setValue(key("kill_switch"), value); }

bool QuarnelPreferences::getAutoReconnect() { return store().value(key("auto_reconnect"), false).toBool(); }
void QuarnelPreferences::setAutoReconnect(bool value) { store().setValue(key("auto_reconnect"), value); }

}  // namespace quarnel
