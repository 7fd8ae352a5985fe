#pragma once

#include "ui/map/canvas/shape.h"

#include <memory>
#include <set>
#include <vector>

namespace quarnel {

// The shapes of one painting, in registration order.
class ShapeHandler {
public:
    void addShape(std::unique_ptr<Shape> shape);

    // Runs the action of the topmost (last registered) shape under the gesture.
    void handleGestureEvent(const Gesture& gesture) const;

    const std::vector<std::unique_ptr<Shape>>& shapes() const { return shapes_; }
    const std::set<GestureType>& gestureTypes() const { return gestureTypes_; }

private:
    std::vector<std::unique_ptr<Shape>> shapes_;
    std::set<GestureType> gestureTypes_;
};

}  // namespace quarnel
