/*
 * Builds glyphs as filled outlines on a small grid, scales them to the size asked and fills them
 * in one colour. unitGlyph() makes the shape, qnGlyphPath() scales it and paintQNGlyph() centres
 * it in a box; the QNIcon widget paints through that same function. Lines become outlines before
 * scaling, so their thickness grows with the glyph.
 */
#include "ui/components/qn_icon.h"
#include "ui/components/quiet_accessible_text.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <cmath>

namespace quarnel {

namespace {

// Glyphs are designed on a 24-unit grid and scaled.
constexpr qreal kGrid = 24.0;

// The width is in grid units. The result is an area to fill, not a line to draw with a pen.
QPainterPath stroked(const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(cap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(path);
}

// An arc of the sync glyph from `startDeg` sweeping counter-clockwise, ending in an
// arrow head that points along the sweep.
QPainterPath syncArc(qreal startDeg, qreal sweepDeg) {
    const QPointF c(12, 12);
    const qreal r = 7.4;
    const QRectF rect(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    arc.arcMoveTo(rect, startDeg);
    arc.arcTo(rect, startDeg, sweepDeg);
    // A flat cap ends the band exactly at the given angles; a round one would lengthen the tail by
    // half the width, 1.15 units.
    QPainterPath out = stroked(arc, 2.3, Qt::FlatCap);

    const qreal end = qDegreesToRadians(startDeg + sweepDeg);
    // Screen y grows downwards, hence the negated sine. At 90 degrees radial is (0, -1), the top
    // of the circle, and tangent is (-1, 0), pointing left.
    const QPointF radial(std::cos(end), -std::sin(end));
    const QPointF tangent(-std::sin(end), -std::cos(end));  // counter-clockwise on screen
    const QPointF p = c + r * radial;
    QPainterPath head;
    // The tip lies 3.3 units ahead of the arc's end. The base starts 0.4 behind it, so head and
    // band overlap and join without a seam.
    head.moveTo(p + 3.3 * tangent);
    head.lineTo(p + 3.4 * radial - 0.4 * tangent);
    head.lineTo(p - 3.4 * radial - 0.4 * tangent);
    head.closeSubpath();
    return out.united(head);
}

QPainterPath unitGlyph(QNIconGlyph glyph) {
    QPainterPath p;
    switch (glyph) {
    case QNIconGlyph::sync:
        // The arcs run from 20 to 142 and from 200 to 322 degrees. That leaves two gaps of 58
        // degrees, which the arrow heads point into.
        p = syncArc(20, 122).united(syncArc(200, 122));
        break;
    case QNIconGlyph::circle:
        p.addEllipse(QPointF(12, 12), 9, 9);
        break;
    case QNIconGlyph::close: {
        QPainterPath lines;
        lines.moveTo(6, 6);
        lines.lineTo(18, 18);
        lines.moveTo(18, 6);
        lines.lineTo(6, 18);
        p = stroked(lines, 2.4);
        break;
    }
    case QNIconGlyph::more:
        for (qreal x : {5.0, 12.0, 19.0}) p.addEllipse(QPointF(x, 12), 2.3, 2.3);
        break;
    case QNIconGlyph::map: {
        QPainterPath outline;
        outline.moveTo(3, 6.5);
        outline.lineTo(9, 4);
        outline.lineTo(15, 6.5);
        outline.lineTo(21, 4);
        outline.lineTo(21, 17.5);
        outline.lineTo(15, 20);
        outline.lineTo(9, 17.5);
        outline.lineTo(3, 20);
        outline.closeSubpath();
        // The two folds are open subpaths of the same path, so one stroke call gives them the
        // width of the outline.
        outline.moveTo(9, 4);
        outline.lineTo(9, 17.5);
        outline.moveTo(15, 6.5);
        outline.lineTo(15, 20);
        p = stroked(outline, 1.9);
        break;
    }
    case QNIconGlyph::person: {
        p.addEllipse(QPointF(12, 8), 4.2, 4.2);
        QPainterPath body;
        body.moveTo(4, 20.5);
        body.cubicTo(4, 16, 7.5, 13.8, 12, 13.8);
        body.cubicTo(16.5, 13.8, 20, 16, 20, 20.5);
        body.closeSubpath();
        p.addPath(body);
        break;
    }
    }
    // Winding fill keeps overlapping parts solid, where the odd-even rule could leave holes.
    p.setFillRule(Qt::WindingFill);
    return p;
}

}  // namespace

QPainterPath qnGlyphPath(QNIconGlyph glyph, qreal size) {
    QTransform scale;
    // Size 12 gives a factor of 0.5, so the grid centre (12, 12) lands on (6, 6).
    scale.scale(size / kGrid, size / kGrid);
    return scale.map(unitGlyph(glyph));
}

void paintQNGlyph(QPainter& painter, QNIconGlyph glyph, const QRectF& box, const QColor& color) {
    // The shorter side decides, so the glyph is not distorted: a box of 30 by 20 gets a glyph of
    // 20, inset by 5 at the left and right.
    const qreal size = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(size / 2, size / 2));
    painter.fillPath(qnGlyphPath(glyph, size), color);
    painter.restore();
}

QString qnGlyphName(QNIconGlyph glyph) {
    switch (glyph) {
    case QNIconGlyph::sync: return QStringLiteral("Sync");
    case QNIconGlyph::circle: return QStringLiteral("Circle");
    case QNIconGlyph::close: return QStringLiteral("Close");
    case QNIconGlyph::more: return QStringLiteral("More");
    case QNIconGlyph::map: return QStringLiteral("Map");
    case QNIconGlyph::person: return QStringLiteral("Account");
    }
    return {};
}

QNIcon::QNIcon(QNIconGlyph glyph, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    setAccessibleNameQuietly(this, qnGlyphName(glyph));
}

void QNIcon::setGlyph(QNIconGlyph glyph) {
    // The name follows the glyph just while it is still the default; a name the caller gave stays.
    // This must run before m_glyph changes, as the old glyph's name is what is compared.
    if (accessibleName() == qnGlyphName(m_glyph)) setAccessibleNameQuietly(this, qnGlyphName(glyph));
    m_glyph = glyph;
    update();
}

void QNIcon::setIconSize(qreal size) {
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

void QNIcon::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize QNIcon::sizeHint() const {
    // Rounded up so that a fractional size is not clipped: 14.5 gets a widget of 15.
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void QNIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // QRectF gives the exact centre. QRect::center() works in whole pixels and would give 11
    // rather than 12 for a width of 24.
    const QRectF r = QRectF(rect());
    paintQNGlyph(p, m_glyph, QRectF(r.center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size)),
                 m_color.value());
}

}  // namespace quarnel

#include "moc_qn_icon.cpp"
