#include "ui/components/qn_palette.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarnel {

namespace {

struct Entry {
    QNColorRole role;
    const char* name;
    QRgb light;
    QRgb dark;
};

// The one palette. The light values are the kit's own; where one read below
// 4.5:1 as text on white (links, error texts, the chosen row) it is a shade
// darker of the same hue. The dark values keep the same contrasts on a deep
// navy surface.
constexpr std::array<Entry, kQNColorCount> kPalette{{
    {QNColorRole::ink, "ink", 0xFF142255, 0xFFE4E8F5},
    {QNColorRole::surface, "surface", 0xFFFFFFFF, 0xFF1B2136},
    {QNColorRole::surfaceSunken, "surfaceSunken", 0xFFF7F8FB, 0xFF141A2C},
    {QNColorRole::accent, "accent", 0xFF13BEE5, 0xFF13BEE5},
    {QNColorRole::accentDeep, "accentDeep", 0xFF287CC7, 0xFF287CC7},
    {QNColorRole::disabled, "disabled", 0xFF828AA5, 0xFF6E7794},
    {QNColorRole::link, "link", 0xFF2576C0, 0xFF6CB8F5},
    {QNColorRole::mutedText, "mutedText", 0xFF5A6380, 0xFFA3ABC4},
    {QNColorRole::selectedText, "selectedText", 0xFF1565C0, 0xFF7CC4FA},
    {QNColorRole::statusInactive, "statusInactive", 0xFFD9D9D9, 0xFF4A5168},
    {QNColorRole::cardBorder, "cardBorder", 0x1E142255, 0x2EE4E8F5},
    {QNColorRole::hoverHighlight, "hoverHighlight", 0x11000000, 0x18FFFFFF},
    {QNColorRole::columnDivider, "columnDivider", 0xFFE3E4EB, 0xFF2C3450},
    {QNColorRole::footerText, "footerText", 0xFFCECDCD, 0xFFCFD3E0},
    {QNColorRole::mapLabelBox, "mapLabelBox", 0xFFF8F8FF, 0xFF2A3150},
    {QNColorRole::error, "error", 0xFFD32F2F, 0xFFFF7A6E},
    {QNColorRole::white, "white", 0xFFFFFFFF, 0xFFFFFFFF},
    {QNColorRole::topBar, "topBar", 0xFF142255, 0xFF0E1430},
    {QNColorRole::alertBar, "alertBar", 0xFF323232, 0xFF2E3450},
    {QNColorRole::mapSea, "mapSea", 0xFFADD8E6, 0xFF0F2740},
    {QNColorRole::mapLand, "mapLand", 0xFFF8F8FF, 0xFF2B3450},
    {QNColorRole::mapBorder, "mapBorder", 0xFF708090, 0xFF6A7794},
}};

constexpr bool inRoleOrder() {
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        if (std::size_t(kPalette[i].role) != i) return false;
    return true;
}
static_assert(inRoleOrder(), "the palette lists every role once, in the enumeration's order");

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

}  // namespace

QColor paletteColor(QNColorRole role, QNScheme scheme) {
    const Entry& e = kPalette[std::size_t(role)];
    return QColor::fromRgba(scheme == QNScheme::dark ? e.dark : e.light);
}

const char* paletteRoleName(QNColorRole role) { return kPalette[std::size_t(role)].name; }

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<QNColorRole> kitRoleOf(const QColor& color) {
    const QColor* first = detail::currentColors.data();
    const QColor* at = &color;
    // Compared as addresses in the one array: only a reference to a kit colour matches.
    if (std::less_equal<const QColor*>()(first, at) && std::less<const QColor*>()(at, first + kQNColorCount))
        return QNColorRole(at - first);
    return std::nullopt;
}

}  // namespace quarnel
