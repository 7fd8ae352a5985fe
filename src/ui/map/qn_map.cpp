#include "ui/map/qn_map.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/qn_theme.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/map/map_transform_controller.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

// One wheel notch (120) zooms by 2^(1/4).
constexpr double kWheelNotchesPerDoubling = 4 * 120;
// The view's picture reaches this share of the view beyond each edge; a pan
// that comes closer to its edge than half of it draws the next one.
constexpr double kMargin = 0.125;
constexpr double kPrefetchMargin = kMargin / 2;
// The stand-in for the whole map is drawn at this share of the fitting scale:
// it shows only for moments, and costs a quarter of the memory.
constexpr double kOverviewShare = 0.5;
// A map left still this long keeps its pictures packed (a tenth of the
// memory), packed on the drawing thread; the next drawing unpacks them in a
// millisecond or two.
constexpr int kPackWhenStillMs = 1000;

// One drawing thread for all maps: pictures are drawn one after the other,
// and the thread ends when idle.
QThreadPool& drawingPool() {
    // The outline first, so that it outlives the pool, which waits for a
    // drawing still running at exit.
    OutlinePaths::world();
    static QThreadPool pool;
    [[maybe_unused]] static const bool single = [] {
        pool.setMaxThreadCount(1);
        // Also for maps never destroyed: no drawing runs past the application.
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    return pool;
}

// Screen readers meet the map as a diagram (a canvas) with its name and
// description, not as a nameless client area.
QAccessibleInterface* mapAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("quarnel::QNMap") || !object || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Canvas);
}

// The outline's colours in the current scheme, read on the UI thread and
// handed to the drawing thread by value.
OutlineColors outlineColors() { return {colors::mapSea, colors::mapLand, colors::mapBorder}; }

// The keys' help: wrapped text on a rounded box of the label colour.
class KeyHint : public QLabel {
public:
    explicit KeyHint(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("mapKeyHint"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setContentsMargins(10, 6, 10, 6);
        setFont(kitFont(12, QFont::Medium));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colors::mapLabelBox);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        QLabel::paintEvent(event);
    }
};

QRectF expanded(const QRectF& r, double share) {
    const double dx = r.width() * share, dy = r.height() * share;
    return r.adjusted(-dx, -dy, dx, dy);
}

}  // namespace

QNMap::QNMap(QList<MapNode> nodes, MapPointAction onPoint, MapGroupAction onGroup, QWidget* parent)
    : QWidget(parent), transform_(new MapTransformController(this)) {
    [[maybe_unused]] static const bool accessible = (QAccessible::installFactory(mapAccessible), true);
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
    packWhenStill_.setSingleShot(true);
    packWhenStill_.setInterval(kPackWhenStillMs);
    connect(&packWhenStill_, &QTimer::timeout, this, &QNMap::packPictures);
    connect(&packing_, &QFutureWatcher<Packed>::finished, this, &QNMap::takePacked);

    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The keys' help, on a label box like the markers' labels.
    keyHint_ = new KeyHint(this);
    keyHint_->hide();
    // Another scheme: the pictures are drawn again in its colours.
    connect(&QNTheme::instance(), &QNTheme::changed, this, [this] {
        view_ = {};
        overview_ = {};
        update();
    });
}

QNMap::~QNMap() {
    // A drawing still running must not outlive the application it draws in.
    rendering_.waitForFinished();
    packing_.waitForFinished();
}

double QNMap::notchFactor() { return std::pow(2.0, 120 / kWheelNotchesPerDoubling); }

void QNMap::setNodes(QList<MapNode> nodes) {
    markers_->setNodes(std::move(nodes));
    // A focused node that left the map takes the focus with it.
    if (focusedNode().isValid() && !markers_->markerOf(focusedNode())) focusNode({});
    else describeFocus();  // its role may have changed
}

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

void QNMap::panBy(double dx, double dy) {
    setTransform(transform_->value() * QTransform::fromTranslate(dx, dy));
}

void QNMap::showWholeMap() {
    const MapAttributes& a = attributes();
    const double s = minScale();
    setTransform(QTransform(s, 0, 0, s, (width() - a.mapWidth * s) / 2, (height() - a.mapHeight * s) / 2));
}

QVariant QNMap::focusedNode() const { return markers_->focusedNode(); }

QVariantList QNMap::focusedMarker() const {
    const MapPointDisplay* marker = markers_->markerOf(focusedNode());
    return marker ? marker->identifiers() : QVariantList();
}

QRectF QNMap::focusedMarkerBox() const {
    const MapPointDisplay* marker = markers_->markerOf(focusedNode());
    return marker ? marker->box() : QRectF();
}

void QNMap::moveMarkerFocus(int steps) {
    const auto order = markers_->readingOrder();
    const int n = int(order.size());
    if (n == 0 || steps == 0) return;
    const auto at = std::find_if(order.begin(), order.end(),
                                 [id = focusedNode()](const MapPointDisplay* m) { return m->holds(id); });
    int next;
    if (at == order.end()) {
        // The walk starts where the user looks: at the marker nearest the view's centre.
        const QPointF middle(width() / 2.0, height() / 2.0);
        const auto nearest = std::min_element(order.begin(), order.end(), [&](const auto* a, const auto* b) {
            return QLineF(a->centre(), middle).length() < QLineF(b->centre(), middle).length();
        });
        next = int(nearest - order.begin()) + (steps > 0 ? steps - 1 : steps + 1);
    } else {
        next = int(at - order.begin()) + steps;
    }
    next = ((next % n) + n) % n;
    const QVariant id = order[size_t(next)]->identifiers().constFirst();
    focusNode(id);  // before the pan, which rebuilds the markers
    bringIntoView(id);
}

bool QNMap::activateFocusedMarker() {
    const QVariant id = focusedNode();
    if (!markers_->markerOf(id)) return false;
    bringIntoView(id);
    activate(*markers_->markerOf(id), true);
    return true;
}

void QNMap::setMapName(const QString& name) {
    mapName_ = name;
    describeFocus();
}

void QNMap::setMarkerDescriber(MarkerDescriber describer) {
    describer_ = std::move(describer);
    describeFocus();
}

void QNMap::focusNode(const QVariant& identifier) {
    if (markers_->focusedNode() == identifier) return;
    markers_->setFocusedNode(identifier);
    describeFocus();
    if (hasFocus() && identifier.isValid()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

void QNMap::bringIntoView(const QVariant& identifier) {
    const MapPointDisplay* marker = markers_->markerOf(identifier);
    if (!marker) return;
    // Some room around it, so the ring and the start of its label show too.
    const double margin = std::min({marker->radius() * 2, width() / 4.0, height() / 4.0});
    const QRectF room = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const QRectF box = marker->box();
    if (room.contains(box)) return;
    // Only as far as it takes: the rest of the view stays where the user left it.
    const auto shift = [](double low, double high, double roomLow, double roomHigh) {
        if (high - low > roomHigh - roomLow) return (roomLow + roomHigh) / 2 - (low + high) / 2;
        if (low < roomLow) return roomLow - low;
        if (high > roomHigh) return roomHigh - high;
        return 0.0;
    };
    panBy(shift(box.left(), box.right(), room.left(), room.right()),
          shift(box.top(), box.bottom(), room.top(), room.bottom()));
}

void QNMap::describeFocus() {
    QString name = mapName_;
    const QVariantList ids = focusedMarker();
    if (!ids.isEmpty()) {
        if (describer_) {
            name = describer_(ids);
        } else if (const MapPointDisplay* marker = markers_->markerOf(focusedNode())) {
            name = marker->group() ? marker->group()->label : marker->point()->label;
        }
        if (name.isEmpty()) name = mapName_;
    }
    if (accessibleName() == name) return;
    setAccessibleNameQuietly(this, name);
    // Screen readers read a focused widget's new name out.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void QNMap::showFocus(bool keyboard) {
    keyboardFocus_ = keyboard;
    markers_->setFocusShown(keyboard && hasFocus());
}

void QNMap::showKeyHint(bool shown) {
    shown = shown && !accessibleDescription().isEmpty();
    if (shown) {
        keyHint_->setText(accessibleDescription());
        const int margin = 12;
        const int width = std::min(this->width() - 2 * margin, 460);
        const int height = keyHint_->heightForWidth(width);
        keyHint_->setGeometry(margin, this->height() - margin - height, width, height);
        keyHint_->raise();
    }
    keyHint_->setVisible(shown);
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
    rendering_.setFuture(QtConcurrent::run(&drawingPool(), [area = wantedArea(), scale = deviceScale(),
                                                           colors = outlineColors()] {
        return OutlinePaths::world().render(area, scale, colors);
    }));
}

void QNMap::takeRendered() {
    if (rendering_.future().resultCount() == 0) return;  // the watcher was reset
    OutlinePicture picture = rendering_.result();
    rendering_.setFuture(QFuture<OutlinePicture>());  // so that it holds no picture
    if (!isVisible()) return;  // hidden meanwhile: nothing is kept
    if (picture.sea != colors::mapSea.rgba()) {  // drawn for the other scheme
        update();
        return;
    }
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
        view_ = OutlinePaths::world().render(wantedArea(), deviceScale(), outlineColors());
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
    painter.fillRect(rect(), colors::mapSea);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The stand-in only where the view's picture, at whatever scale, leaves a
    // gap (a zoom out, a fast pan): a zoom in neither draws nor unpacks it.
    if (view_.isNull() || !view_.area.contains(visible)) drawPicture(painter, overview_);
    drawPicture(painter, view_);
    packWhenStill_.start();
}

void QNMap::drawPicture(QPainter& painter, OutlinePicture& picture) {
    picture.unpack();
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
    rendering_.setFuture(QtConcurrent::run(&drawingPool(), [area = mapArea(), wanted, colors = outlineColors()] {
        return OutlinePaths::world().render(area, wanted, colors);
    }));
}

void QNMap::packPictures() {
    if (packing_.isRunning()) return;
    // The drawing thread shares the pictures (no copy) while the window goes on.
    packing_.setFuture(QtConcurrent::run(&drawingPool(), [view = view_, overview = overview_]() mutable {
        Packed packed{view.image.cacheKey(), overview.image.cacheKey(), {}, {}};
        view.pack();
        overview.pack();
        packed.view = std::move(view);
        packed.overview = std::move(overview);
        return packed;
    }));
}

void QNMap::takePacked() {
    if (packing_.future().resultCount() == 0) return;  // the watcher was reset
    Packed packed = packing_.result();
    packing_.setFuture(QFuture<Packed>());  // so that it holds no picture
    // Drawn again meanwhile, hidden, or pictures replaced: the ones in use stay.
    if (!isVisible() || packWhenStill_.isActive()) return;
    if (!view_.isPacked() && view_.image.cacheKey() == packed.viewKey) view_ = std::move(packed.view);
    if (!overview_.isPacked() && overview_.image.cacheKey() == packed.overviewKey)
        overview_ = std::move(packed.overview);
}

void QNMap::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing of the outline is held while the map is not shown.
    refineOutline_.stop();
    packWhenStill_.stop();
    view_ = {};
    overview_ = {};
}

void QNMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    markers_->setGeometry(rect());
    // A growing or shrinking window keeps the point in the view's centre
    // there, at the same scale (the first size keeps the starting corner).
    const QSize before = event->oldSize();
    QTransform transform = transform_->value();
    if (before.isValid() && !before.isEmpty())
        transform *= QTransform::fromTranslate((width() - before.width()) / 2.0, (height() - before.height()) / 2.0);
    setTransform(transform);
    if (keyHint_->isVisible()) showKeyHint(true);
}

void QNMap::mousePressEvent(QMouseEvent* event) {
    showKeyHint(false);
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
    if (const MapPointDisplay* marker = markers_->markerAt(position)) activate(*marker, false);
}

void QNMap::activate(const MapPointDisplay& marker, bool byKeyboard) {
    // The action may rebuild the layer that holds the marker: all of it first.
    const QVariantList ids = marker.identifiers();
    const QRectF area = marker.paintedRect();
    QPointer<QNMap> self = this;
    focusNode(ids.constFirst());
    marker.tap();
    if (self) emit markerActivated(ids, area, byKeyboard);
}

void QNMap::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y();
    if (notches == 0) return QWidget::wheelEvent(event);
    zoomAt(event->position(), std::pow(2.0, notches / kWheelNotchesPerDoubling));
    event->accept();
}

void QNMap::keyPressEvent(QKeyEvent* event) {
    // Shift and the keypad may be needed for "+"; with other modifiers the key
    // belongs to someone else.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double stepX = width() * kPanStep, stepY = height() * kPanStep;
    switch (event->key()) {
    // An arrow shows more of the map in its direction: the map moves the other way.
    case Qt::Key_Left: panBy(stepX, 0); break;
    case Qt::Key_Right: panBy(-stepX, 0); break;
    case Qt::Key_Up: panBy(0, stepY); break;
    case Qt::Key_Down: panBy(0, -stepY); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomAt(centre, notchFactor()); break;
    case Qt::Key_Minus: zoomAt(centre, 1 / notchFactor()); break;
    case Qt::Key_Home: showWholeMap(); break;
    case Qt::Key_PageDown: moveMarkerFocus(1); break;
    case Qt::Key_PageUp: moveMarkerFocus(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!activateFocusedMarker()) return QWidget::keyPressEvent(event);
        break;
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
    if (hasFocus()) showFocus(true);
    showKeyHint(false);  // the user has found the keys
}

void QNMap::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // A click shows no frame; coming back to the window keeps what was shown.
    if (event->reason() == Qt::MouseFocusReason) showFocus(false);
    else if (event->reason() == Qt::ActiveWindowFocusReason) showFocus(keyboardFocus_);
    else showFocus(true);
    showKeyHint(event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason);
    if (focusedNode().isValid()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

void QNMap::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    markers_->setFocusShown(false);
    // Only a real focus change; a popup or another window leaves it for the return.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) showKeyHint(false);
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

#include "moc_qn_map.cpp"
