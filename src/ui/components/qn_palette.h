#pragma once

#include <QColor>

#include <array>
#include <cstddef>
#include <optional>

namespace quarnel {

enum class QNScheme { light, dark };

// Every colour the window draws with, by role. Each has one value in the light
// scheme and one in the dark scheme (qn_palette.cpp holds the table).
enum class QNColorRole {
    ink,             // text, input and check box borders, loading icons
    surface,         // window, cards, inputs, dialogs
    surfaceSunken,   // the sidebar, alternate rows
    accent,          // gradient start, active dot, markers
    accentDeep,      // gradient end, focus rings, checked boxes
    disabled,        // inert fills, disabled texts, select-button border
    link,            // link texts
    mutedText,       // secondary texts (the sidebar's unselected entries)
    selectedText,    // the chosen row of a selection dialog
    statusInactive,  // the inactive status dot
    cardBorder,      // card and top-bar menu outlines
    hoverHighlight,  // over a row or button under the pointer
    columnDivider,   // between the two columns
    footerText,      // the sign-in footer, on the background's dark wave
    mapLabelBox,     // behind a marker's label
    error,           // error texts
    white,           // text and ticks on accent fills: white in both schemes
    topBar,          // the top bar, under white text
    alertBar,        // the alert bar, under white text
    mapSea,
    mapLand,
    mapBorder,
    count
};

inline constexpr std::size_t kQNColorCount = std::size_t(QNColorRole::count);

// A role's value in a scheme.
QColor paletteColor(QNColorRole role, QNScheme scheme);
// A role's name, for tests and logs.
const char* paletteRoleName(QNColorRole role);

// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

namespace detail {
// The current scheme's values, indexed by role. Only QNTheme writes them, on
// the UI thread; a thread that draws is handed its colours by value.
inline std::array<QColor, kQNColorCount> currentColors = [] {
    std::array<QColor, kQNColorCount> values;
    for (std::size_t i = 0; i < kQNColorCount; ++i) values[i] = paletteColor(QNColorRole(i), QNScheme::light);
    return values;
}();
}  // namespace detail

// The current scheme's value of a role.
inline const QColor& kitColor(QNColorRole role) { return detail::currentColors[std::size_t(role)]; }

// The role whose current value `color` is, when `color` is a reference to it
// (colors::ink and the like), so that a control handed one can follow the
// scheme instead of keeping the value.
std::optional<QNColorRole> kitRoleOf(const QColor& color);

// A colour that is either a kit role (followed as the scheme changes) or a
// fixed value.
class QNColorRef {
public:
    QNColorRef() = default;
    QNColorRef(const QColor& color) : role_(kitRoleOf(color)), fixed_(color) {}  // NOLINT: implicit on purpose
    QColor value() const { return role_ ? kitColor(*role_) : fixed_; }
    std::optional<QNColorRole> role() const { return role_; }

private:
    std::optional<QNColorRole> role_;
    QColor fixed_;
};

}  // namespace quarnel
