#pragma once

#include "ui/window/tray_rules.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPointF>

namespace quarnel {

// The tray's picture of the privacy route: the brand's mark (a ring with a
// handle, an eye inside) on an ink disc, readable on light and dark panels,
// in the kit's status colours whatever the window's scheme: grey when
// disconnected, a cyan ring open at the top while connecting, cyan when
// connected, red with a white bar while the kill switch holds traffic.
QColor trayStateColor(TrayIconState state);

// Where the mark's ring lies in an icon of `size` logical pixels.
struct TrayMarkGeometry {
    QPointF centre;
    qreal radius = 0;
    qreal stroke = 0;
};
TrayMarkGeometry trayMarkGeometry(int size);

// Drawn for `size` logical pixels at `devicePixelRatio` (2: a sharp icon on a
// doubled panel).
QPixmap trayIconPixmap(TrayIconState state, int size, qreal devicePixelRatio = 1.0);
// The same at the sizes panels ask for, 16 to 48, each also at twice the pixels.
QIcon trayIcon(TrayIconState state);

}  // namespace quarnel
