#pragma once

#include <QString>

namespace quarnel {

// The user's persisted preferences, stored under the prefix "quarnel_".
class QuarnelPreferences {
public:
    static constexpr const char* kPrefix = "quarnel_";

    // Opens the store; must run before any other operation.
    static void init();

    // The stored language code, or the best supported match of the device
    // locale when none is stored (nothing is written back).
    static QString getLanguage();
    // The stored code, empty when none.
    static QString storedLanguage();
    static void setLanguage(const QString& code);

    static bool getKillSwitch();
    static void setKillSwitch(bool value);
    static bool getAutoReconnect();
    static void setAutoReconnect(bool value);

    // Start-up behaviour, all off when absent.
    // Closing the window leaves the application running in the tray.
    static bool getKeepRunningInTray();
    static void setKeepRunningInTray(bool value);
    // The window stays hidden at start; the tray shows it.
    static bool getStartMinimised();
    static void setStartMinimised(bool value);
    // After the first boot, a signed-in user with no live privacy route is connected.
    static bool getConnectAtStart();
    static void setConnectAtStart(bool value);

    // The window's colour scheme: "system" (the default, also for anything
    // unknown), "light" or "dark".
    static QString getTheme();
    static void setTheme(const QString& choice);
};

}  // namespace quarnel
