#pragma once

#include "ui/components/qn_colors.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace quarnel {

// The kit's icon set, drawn as vector paths.
enum class QNIconGlyph {
    sync,    // circular arrows, turning counter-clockwise
    circle,  // filled circle
    close,   // cross
    more,    // three horizontal dots
    map,     // folded map
    person,  // head and shoulders (account button)
};

// The glyph as one filled path inside the square (0, 0, size, size).
QPainterPath qnGlyphPath(QNIconGlyph glyph, qreal size);

// Fills the glyph into `box` (a square) in `color`.
void paintQNGlyph(QPainter& painter, QNIconGlyph glyph, const QRectF& box, const QColor& color);

// English name of a glyph, used as the default accessible name.
QString qnGlyphName(QNIconGlyph glyph);

// One glyph of the icon set at a size (logical pixels) and colour.
class QNIcon : public QWidget {
    Q_OBJECT

public:
    explicit QNIcon(QNIconGlyph glyph, qreal size = 24, const QColor& color = colors::ink,
                    QWidget* parent = nullptr);

    QNIconGlyph glyph() const { return m_glyph; }
    qreal iconSize() const { return m_size; }
    // A kit colour given (colors::ink and the like) follows the scheme.
    QColor color() const { return m_color.value(); }

    void setGlyph(QNIconGlyph glyph);
    void setIconSize(qreal size);
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QNIconGlyph m_glyph;
    qreal m_size;
    QNColorRef m_color;
};

}  // namespace quarnel
