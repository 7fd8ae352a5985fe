#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSizeF>
#include <QString>

class QPainter;

namespace quarnel {

// The application's images, vector drawings compiled into the executable. Names
// are the asset paths the screens use ("assets/quarnel_logo.png",
// "assets/icons/icon_bulb.png"); the file extension is ignored.

// The resource path of an asset, or an empty text when there is none by that name.
QString assetResourcePath(const QString& name);

// The drawing's own size (its view box), or an empty size for an unknown name.
QSizeF assetSize(const QString& name);

// The asset fitted into `size` keeping its aspect ratio (the pixmap is the fitted
// size, in logical pixels, rendered at `devicePixelRatio`). A valid `tint`
// recolours every drawn pixel (for the one-colour icons). Null for an unknown name.
QPixmap assetPixmap(const QString& name, const QSize& size, const QColor& tint = QColor(),
                    qreal devicePixelRatio = 1.0);

// The asset as an icon that renders sharply at any size.
QIcon assetIcon(const QString& name, const QColor& tint = QColor());

// Draws the asset stretched into `target`; false for an unknown name.
bool paintAsset(QPainter& painter, const QString& name, const QRectF& target);

// The rectangle of an image of `imageSize` scaled to cover `area`, anchored by
// `alignment` (the part that does not fit is cut on the other side).
QRectF coverRect(const QSizeF& imageSize, const QRectF& area, Qt::Alignment alignment = Qt::AlignCenter);

}  // namespace quarnel
