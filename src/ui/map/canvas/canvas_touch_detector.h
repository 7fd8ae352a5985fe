#pragma once

#include "ui/map/canvas/gesture.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quarnel {

class CanvasTouchDetector;

// Published to the paintings below a detector: lets a painting listen to its taps.
class TouchDetectionController {
public:
    using Listener = std::function<void(const Gesture&)>;

    explicit TouchDetectionController(CanvasTouchDetector* detector) : detector_(detector) {}

    // Replaces the current listener: only the listener added last receives gestures.
    void addStreamListener(Listener listener);

    // The controller of the nearest detector at or above `place`, or null.
    static TouchDetectionController* of(const QObject* place);

private:
    CanvasTouchDetector* detector_;
};

// Watches a painted view for tap releases and publishes each as a Gesture, after
// the tap's own event handling has finished. Events pass on to the view unchanged.
class CanvasTouchDetector : public QObject {
    Q_OBJECT
public:
    // Maps a position in the view's widget coordinates to its canvas coordinates.
    using ToCanvas = std::function<QPointF(const QPointF&)>;

    // Becomes a child of `paintedView`. Without `toCanvas`, widget coordinates are
    // the canvas coordinates.
    explicit CanvasTouchDetector(QWidget* paintedView, ToCanvas toCanvas = {});
    ~CanvasTouchDetector() override;

    TouchDetectionController* controller() { return &controller_; }

    // Publishes a tap release at a canvas position (for hosts that recognise
    // taps themselves).
    void emitTapUp(const QPointF& canvasPosition, const QPointF& globalPosition);

    bool hasListener() const { return bool(listener_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TouchDetectionController;
    void setListener(TouchDetectionController::Listener listener);

    TouchDetectionController controller_{this};
    TouchDetectionController::Listener listener_;
    ToCanvas toCanvas_;
    QPointF pressPosition_;
    bool pressed_ = false;
};

}  // namespace quarnel
