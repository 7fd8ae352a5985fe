/*
 * Layers partial text styles and turns the result into a font; colour is carried along but is no
 * part of the font.
 */
#include "ui/components/qn_text_style.h"

#include "ui/components/app_theme.h"

#include <cmath>

namespace quarnel {

QNTextStyle QNTextStyle::merged(const QNTextStyle& over) const {
    QNTextStyle out = *this;
    // Being set is what counts: an underline set to false still replaces true.
    if (over.fontSize) out.fontSize = over.fontSize;
    if (over.weight) out.weight = over.weight;
    if (over.color) out.color = over.color;
    if (over.letterSpacing) out.letterSpacing = over.letterSpacing;
    if (over.underline) out.underline = over.underline;
    return out;
}

QFont QNTextStyle::font() const {
    QFont f = kitFont(fontSize.value_or(18.0), weight.value_or(QFont::Normal));
    if (letterSpacing) f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    if (underline) f.setUnderline(*underline);
    return f;
}

QFont kitFont(qreal pixelSize, QFont::Weight weight) {
    QFont f(QString::fromLatin1(kAppFontFamily));
    // Qt rejects pixel sizes below 1, so 0.3, which rounds to 0, becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(weight);
    return f;
}

}  // namespace quarnel
