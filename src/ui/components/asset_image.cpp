#include "ui/components/asset_image.h"

#include "ui/components/assets.h"

#include <QPainter>

namespace quarnel {

AssetImage::AssetImage(QString name, qreal height, int fallbackWidth, const QString& accessibleName,
                       QWidget* parent)
    : QWidget(parent), name_(std::move(name)) {
    const QSizeF size = assetSize(name_);
    const int width = size.isEmpty() ? fallbackWidth : int(size.width() * height / size.height());
    setFixedSize(width, int(height));
    setAccessibleName(accessibleName);
}

void AssetImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintAsset(painter, name_, QRectF(rect()));
}

}  // namespace quarnel
