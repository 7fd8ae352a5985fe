/*
 * Works out whether the user's GTK configuration states a dark look, a light one, or nothing.
 * fromEnvironment() only gathers the inputs from the process; read() makes the decision from them
 * and one settings file. A theme variable that isn't blank settles the answer alone, and the file
 * is then not looked at.
 */
#include "runtime/desktop/gtk_color_scheme.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quarnel {

namespace {

bool isDarkThemeName(const QString& name) { return name.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive); }

}  // namespace

GtkColorScheme::Stated GtkColorScheme::read(const QByteArray& gtkTheme, const QString& configHome) {
    // "Name" or "Name:variant", as GTK reads it.
    if (!gtkTheme.trimmed().isEmpty()) {
        const QString value = QString::fromLocal8Bit(gtkTheme).trimmed();
        const QString name = value.section(u':', 0, 0);
        const QString variant = value.section(u':', 1);
        // "Adwaita:dark" matches by its variant, "Adwaita-dark" by its name's ending; plain
        // "Adwaita" matches neither and counts as light.
        const bool dark = variant.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0 || isDarkThemeName(name);
        return dark ? Stated::dark : Stated::light;
    }
    const QString path = configHome + QStringLiteral("/gtk-3.0/settings.ini");
    if (configHome.isEmpty() || !QFileInfo(path).isFile()) return Stated::nothing;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Settings"));
    const QString prefer = settings.value(QStringLiteral("gtk-application-prefer-dark-theme")).toString().trimmed();
    if (prefer == QLatin1String("1") || prefer.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return Stated::dark;
    const QString name = settings.value(QStringLiteral("gtk-theme-name")).toString().trimmed();
    if (isDarkThemeName(name)) return Stated::dark;
    // Light needs a theme name to rest on: a file that neither prefers dark nor names a theme
    // states nothing.
    return name.isEmpty() ? Stated::nothing : Stated::light;
}

GtkColorScheme::Stated GtkColorScheme::fromEnvironment() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory specification has relative paths ignored, so they're treated like an
    // unset variable.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return read(qgetenv("GTK_THEME"), configHome);
}

}  // namespace quarnel
