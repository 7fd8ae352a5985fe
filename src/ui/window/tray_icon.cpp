#include "ui/window/tray_icon.h"

#include "ui/components/qn_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quarnel {

namespace {

// The icon sits on the desktop's panel, not in the window: the same colours
// in either scheme of the window.
QColor fixed(QNColorRole role) { return paletteColor(role, QNScheme::light); }

}  // namespace

QColor trayStateColor(TrayIconState state) {
    switch (state) {
    case TrayIconState::disconnected: return fixed(QNColorRole::statusInactive);
    case TrayIconState::connecting:
    case TrayIconState::connected: return fixed(QNColorRole::accent);
    case TrayIconState::killSwitchHolding: return fixed(QNColorRole::error);
    }
    return fixed(QNColorRole::statusInactive);
}

TrayMarkGeometry trayMarkGeometry(int size) {
    const qreal s = size;
    TrayMarkGeometry g;
    // Strokes no thinner than a pixel and a half: still a ring at 16 pixels.
    g.stroke = std::max<qreal>(1.6, s * 0.1);
    g.centre = QPointF(s * 0.44, s * 0.44);
    g.radius = s * 0.24;
    return g;
}

QPixmap trayIconPixmap(TrayIconState state, int size, qreal devicePixelRatio) {
    const int pixels = int(std::lround(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(devicePixelRatio, devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);

    // An ink disc, readable on light and dark panels, with the brand's mark
    // in it: a ring with a handle, and inside it the eye (an arc over a dot).
    const QRectF whole(0, 0, size, size);
    p.setPen(Qt::NoPen);
    p.setBrush(fixed(QNColorRole::ink));
    p.drawEllipse(whole.adjusted(0.25, 0.25, -0.25, -0.25));

    const TrayMarkGeometry g = trayMarkGeometry(size);
    const QColor colour = trayStateColor(state);
    const QColor white = fixed(QNColorRole::white);
    QPen ring(colour, g.stroke, Qt::SolidLine, Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    p.setPen(ring);
    const QRectF circle(g.centre.x() - g.radius, g.centre.y() - g.radius, 2 * g.radius, 2 * g.radius);
    if (state == TrayIconState::connecting)
        p.drawArc(circle, 120 * 16, 300 * 16);  // open at the top, as the kit's loading icon
    else
        p.drawEllipse(circle);
    // The handle, from the ring towards the lower right.
    const qreal diagonal = std::sqrt(0.5);
    const QPointF from = g.centre + QPointF(diagonal, diagonal) * (g.radius + g.stroke * 0.3);
    const QPointF to = g.centre + QPointF(diagonal, diagonal) * (g.radius + size * 0.2);
    ring.setWidthF(g.stroke * 1.1);
    p.setPen(ring);
    p.drawLine(from, to);

    p.setPen(Qt::NoPen);
    if (state == TrayIconState::killSwitchHolding) {
        // No entry: traffic is held until the route is back.
        p.setBrush(white);
        const qreal w = g.radius * 1.2, h = std::max<qreal>(2.0, g.radius * 0.4);
        p.drawRect(QRectF(g.centre.x() - w / 2, g.centre.y() - h / 2, w, h));
        return pixmap;
    }
    const QColor eye = state == TrayIconState::disconnected ? fixed(QNColorRole::statusInactive) : white;
    p.setBrush(eye);
    const qreal dot = std::max<qreal>(1.1, g.radius * 0.22);
    p.drawEllipse(g.centre + QPointF(0, g.radius * 0.22), dot, dot);
    // The arc only where there is room for it to read as one.
    if (size * devicePixelRatio >= 22) {
        QPainterPath arc;
        const qreal half = g.radius * 0.6, y = g.centre.y() + g.radius * 0.05;
        arc.moveTo(g.centre.x() - half, y);
        arc.cubicTo(g.centre.x() - half * 0.6, y - g.radius * 0.5, g.centre.x() + half * 0.6, y - g.radius * 0.5,
                    g.centre.x() + half, y);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(eye, std::max<qreal>(1.0, g.stroke * 0.55), Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arc);
    }
    return pixmap;
}

QIcon trayIcon(TrayIconState state) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = trayIconPixmap(state, size, ratio);
            icon.addPixmap(pixmap);
            // Also in the menu's status line, which is no entry: keep its colour.
            icon.addPixmap(pixmap, QIcon::Disabled);
        }
    return icon;
}

}  // namespace quarnel
