/*
 * Shows the map outline through a pixmap that paintEvent() fills and then copies to the screen.
 * canvasRect() supplies scale and offset both to the painting and to the tap conversion given to
 * the detector, so a tap lands on the region drawn under it.
 */
#include "ui/map/simple_map.h"

#include "ui/map/canvas/canvas_touch_detector.h"

#include <QPainter>

#include <cmath>

namespace quarnel {

SimpleMap::SimpleMap(const SimpleMapData& data, CountryBorder border, QColor land,
                     RegionTapAction onRegionTap, QWidget* parent)
    : QWidget(parent), data_(data), painter_(data, border, land, std::move(onRegionTap)) {
    // Undoes the painting transform. With a 400 by 200 map in a 1000 by 400 widget the scale is 2
    // and the left margin 100, so a tap at (300, 100) becomes (100, 50). A widget without width
    // gives the origin instead of a division by zero.
    detector_ = new CanvasTouchDetector(this, [this](const QPointF& p) {
        const QRectF r = canvasRect();
        const double scale = r.width() / data_.attributes.mapWidth;
        return scale > 0 ? (p - r.topLeft()) / scale : QPointF();
    });
}

QRectF SimpleMap::canvasRect() const {
    const double w = data_.attributes.mapWidth, h = data_.attributes.mapHeight;
    const double scale = std::min(width() / w, height() / h);
    const QSizeF size(w * scale, h * scale);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QSize SimpleMap::sizeHint() const {
    return {int(data_.attributes.mapWidth), int(data_.attributes.mapHeight)};
}

int SimpleMap::heightForWidth(int width) const {
    return int(std::lround(width * data_.attributes.aspectRatio()));
}

void SimpleMap::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QSize deviceSize = (QSizeF(size()) * dpr).toSize();
    // An empty size is skipped because a QPainter can't begin on a null pixmap.
    if (cache_.size() != deviceSize && !deviceSize.isEmpty()) {
        cache_ = QPixmap(deviceSize);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        QPainter p(&cache_);
        const QRectF r = canvasRect();
        p.translate(r.topLeft());
        p.scale(r.width() / data_.attributes.mapWidth, r.height() / data_.attributes.mapHeight);
        painter_.paint(this, &p, {data_.attributes.mapWidth, data_.attributes.mapHeight});
        ++outlinePaints_;
    }
    QPainter(this).drawPixmap(0, 0, cache_);
}

}  // namespace quarnel

#include "moc_simple_map.cpp"
