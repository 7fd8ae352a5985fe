/*
 * Collects a painting's shapes and passes a gesture to the topmost one whose area holds its point.
 */
#include "ui/map/canvas/shape_handler.h"

#include "ui/map/canvas/touch_canvas_util.h"

namespace quarnel {

void ShapeHandler::addShape(std::unique_ptr<Shape> shape) {
    for (const auto& [type, action] : shape->gestureMap()) gestureTypes_.insert(type);
    shapes_.push_back(std::move(shape));
}

void ShapeHandler::handleGestureEvent(const Gesture& gesture) const {
    const QPointF point = TouchCanvasUtil::getPointFromGestureDetail(gesture.details);
    if (!gestureTypes_.contains(gesture.type)) return;
    for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it) {
        if (!(*it)->isHit(point)) continue;
        const auto& map = (*it)->gestureMap();
        if (auto action = map.find(gesture.type); action != map.end() && action->second)
            action->second(gesture.details);
        // The topmost hit shape ends the search even without an action of its own, so it shields
        // the shapes beneath it.
        return;
    }
}

}  // namespace quarnel
