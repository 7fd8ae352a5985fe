#include "ui/window/tray_icon.h"

#include "ui/components/qn_colors.h"

#include <QPainter>

namespace quarnel {

QColor trayStateColor(TrayIconState state) {
    switch (state) {
    case TrayIconState::disconnected: return colors::statusInactive;
    case TrayIconState::connecting:
    case TrayIconState::connected: return colors::accent;
    case TrayIconState::killSwitchHolding: return colors::error;
    }
    return colors::statusInactive;
}

QPixmap trayIconPixmap(TrayIconState state, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, size, size);
    const QPointF centre = whole.center();
    p.setPen(Qt::NoPen);
    p.setBrush(colors::ink);
    p.drawEllipse(whole.adjusted(0.5, 0.5, -0.5, -0.5));

    const QColor colour = trayStateColor(state);
    const qreal dot = size * 0.26;
    if (state == TrayIconState::connecting) {
        // As the kit's loading icon: an open ring, with a grey dot inside.
        p.setBrush(colors::statusInactive);
        p.drawEllipse(centre, dot * 0.55, dot * 0.55);
        const qreal ring = size * 0.32;
        p.setPen(QPen(colour, qMax(1.5, size * 0.1), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(centre.x() - ring, centre.y() - ring, 2 * ring, 2 * ring), 120 * 16, -300 * 16);
        return pixmap;
    }
    p.setBrush(colour);
    p.drawEllipse(centre, dot, dot);
    if (state == TrayIconState::killSwitchHolding) {
        // No entry: traffic is held until the route is back.
        p.setBrush(colors::white);
        const qreal w = dot * 1.2, h = qMax(1.0, dot * 0.36);
        p.drawRect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
    }
    return pixmap;
}

QIcon trayIcon(TrayIconState state) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QPixmap pixmap = trayIconPixmap(state, size);
        icon.addPixmap(pixmap);
        // Also in the menu's status line, which is no entry: keep its colour.
        icon.addPixmap(pixmap, QIcon::Disabled);
    }
    return icon;
}

}  // namespace quarnel
