/*
 * Draws paths with the given painter and registers each as a shape that can answer taps.
 */
#include "ui/map/canvas/touchy_canvas.h"

#include "ui/map/canvas/canvas_touch_detector.h"

#include <QPainter>

namespace quarnel {

TouchyCanvas::TouchyCanvas(const QObject* place, QPainter* canvas)
    : canvas_(canvas), handler_(std::make_shared<ShapeHandler>()) {
    if (auto* controller = TouchDetectionController::of(place)) {
        // The listener shares ownership of the handler, so shapes keep answering after this object
        // is gone, and shapes drawn later are included.
        controller->addStreamListener(
            [handler = handler_](const Gesture& g) { handler->handleGestureEvent(g); });
    }
}

void TouchyCanvas::drawPath(const QPainterPath& path, const Shape::Paint& paint,
                            GestureCallbackMap gestureMap) {
    canvas_->setPen(paint.pen);
    canvas_->setBrush(paint.brush);
    canvas_->drawPath(path);
    handler_->addShape(std::make_unique<PathShape>(path, paint, std::move(gestureMap)));
}

}  // namespace quarnel
