#include "ui/map/qn_map.h"

#include "ui/map/map_transform_controller.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

const QColor kSea(0xAD, 0xD8, 0xE6);
// One wheel notch (120) zooms by 2^(1/4).
constexpr double kWheelNotchesPerDoubling = 4 * 120;
// The view's picture reaches this share of the view beyond each edge; a pan
// that comes closer to its edge than half of it draws the next one.
constexpr double kMargin = 0.125;
constexpr double kPrefetchMargin = kMargin / 2;
// The stand-in for the whole map is drawn at this share of the fitting scale:
// it shows only for moments, and costs a quarter of the memory.
constexpr double kOverviewShare = 0.5;

// One drawing thread for all maps: pictures are drawn one after the other,
// and the thread ends when idle.
QThreadPool& drawingPool() {
    // The outline first, so that it outlives the pool, which waits for a
    // drawing still running at exit.
    OutlinePaths::world();
    static QThreadPool pool;
    [[maybe_unused]] static const bool single = (pool.setMaxThreadCount(1), true);
    return pool;
}

QRectF expanded(const QRectF& r, double share) {
    const double dx = r.width() * share, dy = r.height() * share;
    return r.adjusted(-dx, -dy, dx, dy);
}

}  // namespace

QNMap::QNMap(QList<MapNode> nodes, MapPointAction onPoint, MapGroupAction onGroup, QWidget* parent)
    : QWidget(parent), transform_(new MapTransformController(this)) {
    QTransform initial;
    initial.scale(kInitialScale, kInitialScale);
    initial.translate(-420, -225);
    transform_->setValue(initial);

    const MapAttributes& attributes = OutlinePaths::world().attributes();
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
    connect(&refineOutline_, &QTimer::timeout, this, &QNMap::renderInBackground);
    connect(&rendering_, &QFutureWatcher<OutlinePicture>::finished, this, &QNMap::takeRendered);

    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QNMap::~QNMap() = default;

void QNMap::setNodes(QList<MapNode> nodes) { markers_->setNodes(std::move(nodes)); }

const MapAttributes& QNMap::attributes() const { return OutlinePaths::world().attributes(); }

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

double QNMap::deviceScale() const { return scale() * devicePixelRatioF(); }

QRectF QNMap::mapArea() const { return {0, 0, attributes().mapWidth, attributes().mapHeight}; }

QRectF QNMap::visibleArea() const { return transform_->value().inverted().mapRect(QRectF(rect())) & mapArea(); }

QRectF QNMap::wantedArea() const {
    return expanded(transform_->value().inverted().mapRect(QRectF(rect())), kMargin) & mapArea();
}

bool QNMap::viewCovers(const QRectF& area) const {
    return !view_.isNull() && std::abs(view_.scale / deviceScale() - 1) < 1e-9 && view_.area.contains(area);
}

void QNMap::renderInBackground() {
    refineOutline_.stop();
    if (rendering_.isRunning()) return;  // takeRendered() looks again
    overviewRendering_ = false;
    rendering_.setFuture(QtConcurrent::run(&drawingPool(), [area = wantedArea(), scale = deviceScale()] {
        return OutlinePaths::world().render(area, scale);
    }));
}

void QNMap::takeRendered() {
    if (rendering_.future().resultCount() == 0) return;  // the watcher was reset
    OutlinePicture picture = rendering_.result();
    rendering_.setFuture(QFuture<OutlinePicture>());  // so that it holds no picture
    if (!isVisible()) return;  // hidden meanwhile: nothing is kept
    if (overviewRendering_) {
        overview_ = std::move(picture);
    } else {
        view_ = std::move(picture);
        ++outlinePaints_;
    }
    update();  // the next paint starts whatever is still missing
}

void QNMap::scheduleRender() {
    if (rendering_.isRunning()) return;
    const bool sameScale = !view_.isNull() && std::abs(view_.scale / deviceScale() - 1) < 1e-9;
    if (sameScale) {
        renderInBackground();  // a pan past the picture: draw the next one now
        return;
    }
    // Zooming: draw once it pauses, not at every step.
    if (!refineOutline_.isActive()) refineOutline_.start();
}

void QNMap::paintEvent(QPaintEvent*) {
    if (view_.isNull() && !rendering_.isRunning()) {
        // The first picture is drawn at once, so the map never shows up empty.
        view_ = OutlinePaths::world().render(wantedArea(), deviceScale());
        ++outlinePaints_;
    }
    const QRectF visible = visibleArea();
    const bool sharp = viewCovers(visible);
    if (!sharp) {
        scheduleRender();
    } else if (!viewCovers(expanded(visible, kPrefetchMargin) & mapArea())) {
        scheduleRender();
    } else if (!rendering_.isRunning() && !refineOutline_.isActive()) {
        startOverview();
    }

    QPainter painter(this);
    painter.fillRect(rect(), kSea);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!sharp) drawPicture(painter, overview_);
    drawPicture(painter, view_);
}

void QNMap::drawPicture(QPainter& painter, const OutlinePicture& picture) const {
    if (picture.isNull()) return;
    painter.setTransform(transform_->value());
    painter.translate(picture.area.topLeft());
    painter.scale(1 / picture.scale, 1 / picture.scale);
    painter.drawImage(0, 0, picture.image);
}

double QNMap::overviewScale() const {
    const MapAttributes& a = attributes();
    return std::min(width() / a.mapWidth, height() / a.mapHeight) * devicePixelRatioF() * kOverviewShare;
}

void QNMap::startOverview() {
    const double wanted = overviewScale();
    if (!(wanted > 0) || (!overview_.isNull() && std::abs(overview_.scale / wanted - 1) < 0.25)) return;
    overviewRendering_ = true;
    rendering_.setFuture(QtConcurrent::run(&drawingPool(), [area = mapArea(), wanted] {
        return OutlinePaths::world().render(area, wanted);
    }));
}

void QNMap::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing of the outline is held while the map is not shown.
    refineOutline_.stop();
    view_ = {};
    overview_ = {};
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
