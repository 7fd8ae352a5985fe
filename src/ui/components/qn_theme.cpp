/*
 * Settles on a light or dark scheme and carries it through the running application. The user's
 * choice, the desktop's scheme and the platform palette's darkness are stored by their setters,
 * each of which calls update() to resolve them into one scheme. setScheme() then rewrites the
 * shared kit colours, installs the application palette, translates colours that widgets set for
 * themselves and emits changed(). Code that keeps colours in another form registers through
 * follow().
 */
#include "ui/components/qn_theme.h"

#include "ui/components/qn_colors.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace quarnel {

namespace {

// Palette roles that hold texts and those that hold backgrounds, each with the
// kit roles a widget may have set on them. Within each group the kit roles'
// values differ in both schemes, so a value tells its role (a test holds this).
constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                              QPalette::PlaceholderText, QPalette::ToolTipText,
                                              QPalette::HighlightedText, QPalette::BrightText, QPalette::Link};
constexpr QPalette::ColorRole kBackgroundRoles[] = {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                                                    QPalette::Button, QPalette::ToolTipBase, QPalette::Highlight};

// Finds a role back from its value, alpha included. Texts and backgrounds are searched apart
// because they share values: in the light scheme 0xFFFFFFFF is both white, which stays white in
// the dark, and surface, which turns to 0xFF1B2136.
std::optional<QNColorRole> roleWithValue(QRgb value, QNScheme scheme, bool text) {
    for (QNColorRole role : text ? textColorRoles() : backgroundColorRoles())
        if (paletteColor(role, scheme).rgba() == value) return role;
    return std::nullopt;
}

// A widget's own palette colours that came from the kit take the new scheme's values.
void remapOwnPalette(QWidget* widget, QNScheme from, QNScheme to) {
    QPalette palette = widget->palette();
    bool changed = false;
    for (bool text : {true, false}) {
        const auto roles = text ? std::span<const QPalette::ColorRole>(kTextRoles)
                                : std::span<const QPalette::ColorRole>(kBackgroundRoles);
        for (QPalette::ColorRole role : roles)
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                // Entries never set stay unset: writing them would pin them on the widget and stop
                // them from following the application palette.
                if (!palette.isBrushSet(group, role)) continue;
                const QColor now = palette.color(group, role);
                // Looked up in the scheme being left, since the widget still holds those values. A
                // light text of 0xFF142255 is found as ink and becomes 0xFFE4E8F5 in the dark; a
                // colour that matches no role is kept.
                if (const std::optional<QNColorRole> kit = roleWithValue(now.rgba(), from, text)) {
                    palette.setColor(group, role, paletteColor(*kit, to));
                    changed = true;
                }
            }
    }
    // Skipped when nothing matched, which spares the widget a needless palette change.
    if (changed) widget->setPalette(palette);
}

}  // namespace

std::span<const QNColorRole> textColorRoles() {
    // Static, because the returned span only points at the array. A kit colour set as a text on a
    // widget's palette must be listed here to be translated on a switch.
    static constexpr QNColorRole roles[] = {QNColorRole::ink,        QNColorRole::disabled,   QNColorRole::link,
                                            QNColorRole::mutedText,  QNColorRole::selectedText,
                                            QNColorRole::footerText, QNColorRole::error,      QNColorRole::white,
                                            QNColorRole::accent,     QNColorRole::accentDeep};
    return roles;
}

std::span<const QNColorRole> backgroundColorRoles() {
    static constexpr QNColorRole roles[] = {QNColorRole::surface,  QNColorRole::surfaceSunken, QNColorRole::topBar,
                                            QNColorRole::alertBar, QNColorRole::mapLabelBox,
                                            QNColorRole::columnDivider, QNColorRole::accent};
    return roles;
}

QString themeChoiceKey(QNThemeChoice choice) {
    switch (choice) {
    case QNThemeChoice::system: return QStringLiteral("system");
    case QNThemeChoice::light: return QStringLiteral("light");
    case QNThemeChoice::dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("system");
}

// Unknown, empty or differently cased keys ("Dark") fall back to system.
QNThemeChoice themeChoiceFromKey(const QString& key) {
    if (key == QLatin1String("light")) return QNThemeChoice::light;
    if (key == QLatin1String("dark")) return QNThemeChoice::dark;
    return QNThemeChoice::system;
}

// An explicit choice wins, then what the desktop reports, and the platform palette only when the
// desktop reports nothing. With choice system, desktop light and a dark platform palette the
// result is light.
QNScheme resolveScheme(QNThemeChoice choice, std::optional<QNScheme> desktop, bool platformPaletteDark) {
    switch (choice) {
    case QNThemeChoice::light: return QNScheme::light;
    case QNThemeChoice::dark: return QNScheme::dark;
    case QNThemeChoice::system: break;
    }
    if (desktop) return *desktop;
    return platformPaletteDark ? QNScheme::dark : QNScheme::light;
}

QNTheme& QNTheme::instance() {
    static QNTheme* theme = new QNTheme;  // lives as long as the process, like the palette
    return *theme;
}

void QNTheme::setChoice(QNThemeChoice choice) {
    choice_ = choice;
    update();
}

void QNTheme::setDesktopScheme(std::optional<QNScheme> scheme) {
    desktop_ = scheme;
    update();
}

void QNTheme::setPlatformPaletteDark(bool dark) {
    platformDark_ = dark;
    update();
}

void QNTheme::update() { setScheme(resolveScheme(choice_, desktop_, platformDark_)); }

// Depends on the scheme alone, so setScheme() can build it again and compare it with the palette
// in use.
QPalette QNTheme::kitPalette(QNScheme scheme) {
    const auto c = [scheme](QNColorRole role) { return paletteColor(role, scheme); };
    QPalette p;
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText})
        p.setColor(role, c(QNColorRole::ink));
    p.setColor(QPalette::PlaceholderText, c(QNColorRole::mutedText));
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
        p.setColor(role, c(QNColorRole::surface));
    p.setColor(QPalette::AlternateBase, c(QNColorRole::surfaceSunken));
    p.setColor(QPalette::Highlight, c(QNColorRole::accent));
    p.setColor(QPalette::HighlightedText, c(QNColorRole::white));
    p.setColor(QPalette::Link, c(QNColorRole::link));
    p.setColor(QPalette::LinkVisited, c(QNColorRole::link));
    // Frames and menus of the base style draw their edges from these.
    const QColor edge = c(QNColorRole::disabled);
    p.setColor(QPalette::Light, scheme == QNScheme::dark ? c(QNColorRole::columnDivider) : c(QNColorRole::surface));
    p.setColor(QPalette::Midlight, c(QNColorRole::columnDivider));
    p.setColor(QPalette::Mid, edge);
    p.setColor(QPalette::Dark, edge);
    p.setColor(QPalette::Shadow, scheme == QNScheme::dark ? QColor(0, 0, 0) : c(QNColorRole::ink));
    // Must come after the loops above: setColor() without a group writes all groups, and would
    // overwrite these disabled texts.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(QNColorRole::disabled));
    return p;
}

void QNTheme::setScheme(QNScheme scheme) {
    const QNScheme from = scheme_;
    // An equal scheme is not enough to stop: the application may not have the kit's palette yet,
    // or may have been given another. It is then installed again, without changed() being emitted.
    const bool applied = QApplication::instance() && QApplication::palette() == kitPalette(scheme);
    if (scheme == from && applied) return;
    scheme_ = scheme;
    // Overwritten in place, so references from kitColor() stay valid and kitRoleOf() still knows
    // them by address. Done before changed() is emitted, so listeners read the new values.
    for (std::size_t i = 0; i < kQNColorCount; ++i) detail::currentColors[i] = paletteColor(QNColorRole(i), scheme);
    // Without a widget application there is no palette to install, but the colours and the signal
    // still work.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (scheme != from) emit changed();
        return;
    }
    QApplication::setPalette(kitPalette(scheme));
    // Widgets take the application palette from posted events: at once, so
    // that the whole window changes in one frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    const QWidgetList widgets = QApplication::allWidgets();
    // Only widgets with a palette of their own need this; the others have just taken the
    // application's. With an equal scheme the translation would change nothing.
    if (scheme != from)
        for (QWidget* widget : widgets)
            if (widget->testAttribute(Qt::WA_SetPalette)) remapOwnPalette(widget, from, scheme);
    // Emitted after the palettes are in place, so what a listener sets on a widget is not
    // translated over.
    if (scheme != from) emit changed();
    for (QWidget* widget : widgets) widget->update();
}

void QNTheme::follow(QObject* owner, std::function<void()> apply) {
    // Runs once now, so the owner starts in the current scheme, and must come before the move
    // below, which may leave the function empty. The connection ends with the owner, so the
    // function may use it freely.
    apply();
    connect(&instance(), &QNTheme::changed, owner, std::move(apply));
}

}  // namespace quarnel

#include "moc_qn_theme.cpp"
