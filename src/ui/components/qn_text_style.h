#pragma once

#include <QColor>
#include <QFont>

#include <optional>

namespace quarnel {

// A partial text style: unset fields keep the value of the style it is merged over.
struct QNTextStyle {
    std::optional<qreal> fontSize;  // logical pixels
    std::optional<QFont::Weight> weight;
    std::optional<QColor> color;
    std::optional<qreal> letterSpacing;  // logical pixels
    std::optional<bool> underline;

    // This style with every field that `over` sets replaced by it.
    QNTextStyle merged(const QNTextStyle& over) const;

    // The kit's family at this style's size and weight (18 and normal when unset).
    QFont font() const;
    QColor colorOr(const QColor& fallback) const { return color.value_or(fallback); }
};

// The kit's font: "Manrope" at a pixel size and weight.
QFont kitFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace quarnel
