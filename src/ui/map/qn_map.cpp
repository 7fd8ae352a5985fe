#include "ui/map/qn_map.h"

#include "ui/map/canvas/canvas_touch_detector.h"
#include "ui/map/map_transform_controller.h"
#include "ui/map/smap_world.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

const QColor kSea(0xAD, 0xD8, 0xE6);
const QColor kLand(0xF8, 0xF8, 0xFF);
// The whole-map picture is at most this many device pixels wide; deeper zooms
// use a picture of the visible part.
constexpr double kMaxOutlineWidth = 4096;
// One wheel notch (120) zooms by 2^(1/4).
constexpr double kWheelNotchesPerDoubling = 4 * 120;

const SimpleMapData& world() { return SMapWorld::decoded(); }

}  // namespace

QNMap::QNMap(QList<MapNode> nodes, MapPointAction onPoint, MapGroupAction onGroup, QWidget* parent)
    : QWidget(parent),
      transform_(new MapTransformController(this)),
      outlinePainter_(world(), CountryBorder{}, kLand, {}) {
    QTransform initial;
    initial.scale(kInitialScale, kInitialScale);
    initial.translate(-420, -225);
    transform_->setValue(initial);

    outlineTaps_ = new CanvasTouchDetector(this, [this](const QPointF& p) {
        return transform_->value().inverted().map(p);
    });
    const MapAttributes& attributes = world().attributes;
    markers_ = new QNMapMarker(
        std::move(nodes), attributes, transform_, attributes.mapWidth, attributes.mapHeight,
        [this, onPoint](const QVariant& id) {
            if (onPoint) onPoint(id);
            emit pointTapped(id);
        },
        [this, onGroup](const QVariantList& ids) {
            if (onGroup) onGroup(ids);
            emit groupTapped(ids);
        },
        this);
    connect(transform_, &MapTransformController::changed, this, qOverload<>(&QWidget::update));

    refineOutline_.setSingleShot(true);
    refineOutline_.setInterval(150);
    connect(&refineOutline_, &QTimer::timeout, this, &QNMap::refine);

    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QNMap::~QNMap() = default;

void QNMap::setNodes(QList<MapNode> nodes) { markers_->setNodes(std::move(nodes)); }

const MapAttributes& QNMap::attributes() const { return world().attributes; }

QTransform QNMap::transform() const { return transform_->value(); }

double QNMap::scale() const { return transform_->value().m11(); }

double QNMap::minScale() const {
    const MapAttributes& a = attributes();
    const double fit = std::min(width() / a.mapWidth, height() / a.mapHeight);
    return std::clamp(fit, 0.01, kInitialScale);
}

QTransform QNMap::clamped(const QTransform& m) const {
    if (width() <= 0 || height() <= 0) return m;
    const MapAttributes& a = attributes();
    double s = m.m11();
    double tx = m.dx(), ty = m.dy();
    const double limited = std::clamp(s, minScale(), kMaxScale);
    if (limited != s) {
        // Keep the map point at the view's centre where it is.
        const QPointF c(width() / 2.0, height() / 2.0);
        tx = c.x() - (c.x() - tx) * limited / s;
        ty = c.y() - (c.y() - ty) * limited / s;
        s = limited;
    }
    // No sea beyond the map's edges: a map wider than the view covers it; a
    // narrower one is centred.
    auto limit = [](double t, double extent, double view) {
        return extent >= view ? std::clamp(t, view - extent, 0.0) : (view - extent) / 2;
    };
    tx = limit(tx, a.mapWidth * s, width());
    ty = limit(ty, a.mapHeight * s, height());
    return QTransform(s, 0, 0, s, tx, ty);
}

void QNMap::setTransform(const QTransform& transform) { transform_->setValue(clamped(transform)); }

void QNMap::zoomAt(const QPointF& anchor, double factor) {
    if (!(factor > 0)) return;
    const double s = scale();
    const double wanted = std::clamp(s * factor, minScale(), kMaxScale);
    const double f = wanted / s;
    // Row-vector convention: the current transform first, then the zoom.
    const QTransform zoom(f, 0, 0, f, anchor.x() * (1 - f), anchor.y() * (1 - f));
    setTransform(transform_->value() * zoom);
}

double QNMap::wantedCacheScale() const {
    const double dpr = devicePixelRatioF();
    return std::min(scale() * dpr, kMaxOutlineWidth / attributes().mapWidth);
}

void QNMap::renderOutline(double cacheScale) {
    const MapAttributes& a = attributes();
    QPixmap pixmap(int(std::ceil(a.mapWidth * cacheScale)), int(std::ceil(a.mapHeight * cacheScale)));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(cacheScale, cacheScale);
    outlinePainter_.paint(this, &p, {a.mapWidth, a.mapHeight});
    p.end();
    outline_ = std::move(pixmap);
    outlineScale_ = cacheScale;
    ++outlinePaints_;
}

bool QNMap::detailNeeded() const {
    return scale() * devicePixelRatioF() > wantedCacheScale() * 1.01;
}

bool QNMap::detailCoversView() const {
    if (detail_.isNull() || std::abs(scale() * devicePixelRatioF() / detailScale_ - 1) > 1e-9)
        return false;
    const QRectF map(0, 0, attributes().mapWidth, attributes().mapHeight);
    const QRectF visible = transform_->value().inverted().mapRect(QRectF(rect())) & map;
    return detailArea_.contains(visible);
}

void QNMap::renderDetail() {
    const double s = scale() * devicePixelRatioF();
    const QRectF map(0, 0, attributes().mapWidth, attributes().mapHeight);
    const QRectF visible = transform_->value().inverted().mapRect(QRectF(rect()));
    // Half a view of margin on every side, so short pans reuse the picture.
    const QRectF area = visible.adjusted(-visible.width() / 2, -visible.height() / 2,
                                         visible.width() / 2, visible.height() / 2) & map;
    if (area.isEmpty()) return;
    QPixmap pixmap(int(std::ceil(area.width() * s)), int(std::ceil(area.height() * s)));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(s, s);
    p.translate(-area.topLeft());
    outlinePainter_.paint(this, &p, map.size());
    p.end();
    detail_ = std::move(pixmap);
    detailArea_ = area;
    detailScale_ = s;
    ++outlinePaints_;
}

void QNMap::refine() {
    if (std::abs(wantedCacheScale() / outlineScale_ - 1) > 0.01) renderOutline(wantedCacheScale());
    if (detailNeeded() && !detailCoversView()) renderDetail();
    if (!detailNeeded()) detail_ = QPixmap();
    update();
}

void QNMap::paintEvent(QPaintEvent*) {
    if (outline_.isNull()) renderOutline(wantedCacheScale());
    const bool detail = detailNeeded() && detailCoversView();
    const bool stale = std::abs(wantedCacheScale() / outlineScale_ - 1) > 0.01 ||
                       (detailNeeded() && !detail);
    if (stale && !refineOutline_.isActive()) refineOutline_.start();
    QPainter painter(this);
    painter.fillRect(rect(), kSea);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform_->value());
    if (detail) {
        painter.translate(detailArea_.topLeft());
        painter.scale(1 / detailScale_, 1 / detailScale_);
        painter.drawPixmap(0, 0, detail_);
    } else {
        painter.scale(1 / outlineScale_, 1 / outlineScale_);
        painter.drawPixmap(0, 0, outline_);
    }
}

void QNMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    markers_->setGeometry(rect());
    setTransform(transform_->value());
}

void QNMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPosition_ = lastPosition_ = event->position();
}

void QNMap::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return QWidget::mouseMoveEvent(event);
    const QPointF position = event->position();
    if (!dragging_ && (position - pressPosition_).manhattanLength() >= QApplication::startDragDistance())
        dragging_ = true;
    if (!dragging_) return;
    const QPointF delta = position - lastPosition_;
    lastPosition_ = position;
    setTransform(transform_->value() * QTransform::fromTranslate(delta.x(), delta.y()));
}

void QNMap::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (!dragging_) tapAt(event->position(), event->globalPosition());
    dragging_ = false;
}

void QNMap::tapAt(const QPointF& position, const QPointF&) {
    // The outline's own detector sees every tap too; here only the markers answer.
    if (const MapPointDisplay* marker = markers_->markerAt(position)) marker->tap();
}

void QNMap::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y();
    if (notches == 0) return QWidget::wheelEvent(event);
    zoomAt(event->position(), std::pow(2.0, notches / kWheelNotchesPerDoubling));
    event->accept();
}

bool QNMap::handleGesture(QGestureEvent* event) {
    auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
    if (!pinch) return false;
    if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
        zoomAt(mapFromGlobal(pinch->centerPoint()), pinch->scaleFactor());
    event->accept(pinch);
    return true;
}

bool QNMap::event(QEvent* event) {
    if (event->type() == QEvent::Gesture && handleGesture(static_cast<QGestureEvent*>(event)))
        return true;
    if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            zoomAt(native->position(), 1.0 + native->value());
            return true;
        }
    }
    return QWidget::event(event);
}

}  // namespace quarnel
