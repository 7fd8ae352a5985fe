#pragma once

#include "ui/components/qn_palette.h"

#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace quarnel {

// What the user chose in the settings: follow the desktop, or always one scheme.
enum class QNThemeChoice { system, light, dark };

// The stored form of a choice ("system", "light", "dark") and back; anything
// else reads as `system`.
QString themeChoiceKey(QNThemeChoice choice);
QNThemeChoice themeChoiceFromKey(const QString& key);

// The kit roles that texts (and those that backgrounds) may take on a
// widget's own palette; a change of scheme carries them over.
std::span<const QNColorRole> textColorRoles();
std::span<const QNColorRole> backgroundColorRoles();

// The scheme a choice gives: the chosen one, or for `system` the desktop's
// stated scheme, else the platform palette's lightness.
QNScheme resolveScheme(QNThemeChoice choice, std::optional<QNScheme> desktop, bool platformPaletteDark);

// The window's light or dark scheme: every kit colour (qn_colors.h), the
// application palette, and with them every widget drawn with them. One per
// process, like the application palette it sets.
class QNTheme : public QObject {
    Q_OBJECT
public:
    static QNTheme& instance();

    QNScheme scheme() const { return scheme_; }
    bool isDark() const { return scheme_ == QNScheme::dark; }
    QNThemeChoice choice() const { return choice_; }

    // Each sets its input and switches the scheme when the result changes.
    void setChoice(QNThemeChoice choice);
    // The desktop's stated scheme; none when it states no preference.
    void setDesktopScheme(std::optional<QNScheme> scheme);
    // Whether the platform's own palette is dark (read before the kit's palette replaces it).
    void setPlatformPaletteDark(bool dark);

    // The application palette of a scheme, in kit colours.
    static QPalette kitPalette(QNScheme scheme);

    // Switches to `scheme` at once: kit colours, the application palette,
    // colours that widgets set on their own palettes from kit colours, and a
    // repaint of every widget. Then changed() is emitted.
    void setScheme(QNScheme scheme);

    // Runs `apply` now and after every change of scheme while `owner` lives:
    // for what is rendered once from kit colours (pictures, tinted icons).
    static void follow(QObject* owner, std::function<void()> apply);

signals:
    void changed();

private:
    QNTheme() = default;
    void update();

    QNThemeChoice choice_ = QNThemeChoice::system;
    std::optional<QNScheme> desktop_;
    bool platformDark_ = false;
    QNScheme scheme_ = QNScheme::light;
};

}  // namespace quarnel
