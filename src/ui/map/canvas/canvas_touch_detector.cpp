/*
 * Turns left-button presses and releases on a painted view into tap gestures. The event filter
 * compares the release with the press, maps the position to the canvas and queues the gesture,
 * which then goes to the current listener. Paintings reach that listener slot by looking up the
 * detector's controller from their own place in the object tree.
 */
#include "ui/map/canvas/canvas_touch_detector.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace quarnel {

void TouchDetectionController::addStreamListener(Listener listener) {
    detector_->setListener(std::move(listener));
}

TouchDetectionController* TouchDetectionController::of(const QObject* place) {
    // A detector is a direct child of the view it watches, so each ancestor's own children are
    // searched, starting with those of `place` itself.
    for (const QObject* o = place; o; o = o->parent()) {
        if (auto* d = o->findChild<CanvasTouchDetector*>(QString(), Qt::FindDirectChildrenOnly))
            return d->controller();
    }
    return nullptr;
}

CanvasTouchDetector::CanvasTouchDetector(QWidget* paintedView, ToCanvas toCanvas)
    : QObject(paintedView), toCanvas_(std::move(toCanvas)) {
    paintedView->installEventFilter(this);
}

CanvasTouchDetector::~CanvasTouchDetector() = default;

void CanvasTouchDetector::setListener(TouchDetectionController::Listener listener) {
    listener_ = std::move(listener);
}

void CanvasTouchDetector::emitTapUp(const QPointF& canvasPosition, const QPointF& globalPosition) {
    Gesture gesture{GestureType::onTapUp, {canvasPosition, globalPosition}};
    // Delivered from the event loop; the listener current at delivery receives it.
    QTimer::singleShot(0, this, [this, gesture] {
        if (listener_) listener_(gesture);
    });
}

bool CanvasTouchDetector::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            pressPosition_ = e->position();
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (pressed_ && e->button() == Qt::LeftButton) {
            pressed_ = false;
            // Only the press and release positions count: with a drag distance of 10, an offset of
            // (6, 4) is already a move, as 6 + 4 reaches 10.
            const bool moved = (e->position() - pressPosition_).manhattanLength()
                               >= QApplication::startDragDistance();
            if (!moved) {
                const QPointF p = toCanvas_ ? toCanvas_(e->position()) : e->position();
                emitTapUp(p, e->globalPosition());
            }
        }
    }
    return false;
}

}  // namespace quarnel

#include "moc_canvas_touch_detector.cpp"
