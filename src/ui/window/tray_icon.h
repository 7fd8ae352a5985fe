#pragma once

#include "ui/window/tray_rules.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace quarnel {

// The tray's picture of the privacy route, drawn in the kit's status colours
// on an ink disc (readable on light and dark panels): a grey dot when
// disconnected, a cyan ring open at the top while connecting, a cyan dot when
// connected, a red dot with a white bar while the kill switch holds traffic.
QColor trayStateColor(TrayIconState state);
QPixmap trayIconPixmap(TrayIconState state, int size);
// The same at the sizes panels ask for.
QIcon trayIcon(TrayIconState state);

}  // namespace quarnel
