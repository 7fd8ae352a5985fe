/*
 * Draws a disc and its optional text in one static function, which the widget's own paint event
 * also uses, so a disc looks the same as a widget or on another painter.
 */
#include "ui/components/circle.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"

#include <QPainter>

#include <cmath>

namespace quarnel {

Circle::Circle(qreal radius, const QColor& color, const QString& text, qreal fontSize,
               QWidget* parent)
    : QWidget(parent), radius_(radius), color_(color), text_(text), fontSize_(fontSize) {
    setFixedSize(sizeHint());
}

QSize Circle::sizeHint() const {
    // Rounded up so a fractional radius is not cut off: 7.3 needs 14.6 and gets 15 pixels.
    const int side = int(std::ceil(2 * radius_));
    return {side, side};
}

void Circle::paint(QPainter& painter, const QPointF& centre, qreal radius, const QColor& color,
                   const QString& text, qreal fontSize) {
    // The painter belongs to the caller, who gets the pen, brush, font and render hints back
    // unchanged at restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
    if (!text.isEmpty()) {
        painter.setPen(colors::white);
        painter.setFont(kitFont(fontSize));
        const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}

void Circle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(radius_, radius_), radius_, color_, text_, fontSize_);
}

}  // namespace quarnel

#include "moc_circle.cpp"
