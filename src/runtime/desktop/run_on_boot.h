#pragma once

#include <QString>
#include <stdexcept>

namespace quarnel {

// Launch at user log-on: a per-user entry named after the application whose
// command is the running executable's path (quoted, so a path with blanks
// cannot be read as another program plus arguments).
// Windows: HKCU\Software\Microsoft\Windows\CurrentVersion\Run value.
// Linux: $XDG_CONFIG_HOME/autostart/<application name>.desktop.
class RunOnBoot {
public:
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Reads the application name and the executable path: the installed
    // path when the running executable is the installed one.
    static void init();
    // For tests: use these instead of the running executable's.
    static void initWith(const QString& appName, const QString& executablePath);

    // True exactly when the entry exists and names this executable.
    static bool isEnabled();
    // Enabling overwrites any entry of the same name; disabling removes the
    // entry only when it names this executable. Failures throw Error.
    static void setEnabled(bool value);

    // The path to start at log-on: `installed` when it is the running file
    // (also through a link, as when an installed version is a link to a
    // versioned folder that an update replaces), else the running path.
    static QString launchPath(const QString& running, const QString& installed);

    static QString appName();
    static QString executablePath();
    // The command as written into the entry.
    static QString command();

private:
    static QString appName_;
    static QString executablePath_;
};

}  // namespace quarnel
