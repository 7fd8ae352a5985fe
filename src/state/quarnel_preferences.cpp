/*
 * Keeps the user's settings in one QSettings store shared by the whole process. Each getter and
 * setter builds its key from the common prefix and a short name and goes straight to the store, so
 * a value just set is what the next get returns. Getters supply the defaults, so a missing entry
 * needs no first write.
 */
#include "state/quarnel_preferences.h"

#include "i18n/app_locale_utils.h"

#include <QSettings>

namespace quarnel {

namespace {
// Built on the first call and shared by all later ones.
QSettings& store() {
    // QSettings keeps an in-memory copy and writes it back on its own.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quarnel"),
                              QStringLiteral("Quarnel Orlix"));
    return settings;
}

// key("theme") gives "quarnel_theme"; changing a name leaves the value stored under the old one
// unread.
QString key(const char* name) { return QString::fromLatin1(QuarnelPreferences::kPrefix) + QLatin1String(name); }
}  // namespace

void QuarnelPreferences::init() { store().sync(); }

QString QuarnelPreferences::storedLanguage() { return store().value(key("language")).toString(); }

QString QuarnelPreferences::getLanguage() {
    const QString stored = storedLanguage();
    // An empty stored code counts as no choice, so setLanguage() with an empty string goes back to
    // the device locale.
    if (!stored.isEmpty()) return stored;
    return languageCode(AppLocaleUtils::findDeviceLocale());
}

void QuarnelPreferences::setLanguage(const QString& code) { store().setValue(key("language"), code); }

bool QuarnelPreferences::getKillSwitch() { return store().value(key("kill_switch"), false).toBool(); }
void QuarnelPreferences::setKillSwitch(bool value) { store().setValue(key("kill_switch"), value); }

bool QuarnelPreferences::getAutoReconnect() { return store().value(key("auto_reconnect"), false).toBool(); }
void QuarnelPreferences::setAutoReconnect(bool value) { store().setValue(key("auto_reconnect"), value); }

bool QuarnelPreferences::getKeepRunningInTray() { return store().value(key("keep_running_in_tray"), false).toBool(); }
void QuarnelPreferences::setKeepRunningInTray(bool value) { store().setValue(key("keep_running_in_tray"), value); }

bool QuarnelPreferences::getStartMinimised() { return store().value(key("start_minimised"), false).toBool(); }
void QuarnelPreferences::setStartMinimised(bool value) { store().setValue(key("start_minimised"), value); }

bool QuarnelPreferences::getConnectAtStart() { return store().value(key("connect_at_start"), false).toBool(); }
void QuarnelPreferences::setConnectAtStart(bool value) { store().setValue(key("connect_at_start"), value); }

QString QuarnelPreferences::getTheme() {
    const QString stored = store().value(key("theme")).toString();
    // The choice is checked on reading, not on writing, and case matters: a stored "Dark" comes
    // back as "system".
    if (stored == QLatin1String("light") || stored == QLatin1String("dark")) return stored;
    return QStringLiteral("system");
}
void QuarnelPreferences::setTheme(const QString& choice) { store().setValue(key("theme"), choice); }

}  // namespace quarnel
