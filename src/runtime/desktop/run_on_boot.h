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

    // Reads the application name and the executable path.
    static void init();
    // For tests: use these instead of the running executable's.
    static void initWith(const QString& appName, const QString& executablePath);

    // True exactly when the entry exists and names this executable.
    static bool isEnabled();
    // Enabling overwrites any entry of the same name; disabling removes the
    // entry only when it names this executable. Failures throw Error.
    static void setEnabled(bool value);

    static QString appName();
    static QString executablePath();
    // The command as written into the entry.
    static QString command();

private:
    static QString appName_;
    static QString executablePath_;
};

}  // namespace quarnel
