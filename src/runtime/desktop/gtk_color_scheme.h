#pragma once

#include <QByteArray>
#include <QString>

namespace quarnel {

// What a GTK desktop tells its own applications, for where no appearance
// portal answers (no session bus, an older desktop): the GTK_THEME variable
// ("Adwaita:dark", a "-dark" theme) first, then the user's GTK 3 settings
// file (gtk-application-prefer-dark-theme, gtk-theme-name).
struct GtkColorScheme {
    enum class Stated { nothing, light, dark };

    // `gtkTheme` is GTK_THEME's value; `configHome` the folder that holds
    // "gtk-3.0/settings.ini" (XDG_CONFIG_HOME or ~/.config).
    static Stated read(const QByteArray& gtkTheme, const QString& configHome);
    // The same from this process's environment.
    static Stated fromEnvironment();
};

}  // namespace quarnel
