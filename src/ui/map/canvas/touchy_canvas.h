#pragma once

#include "ui/map/canvas/shape_handler.h"

#include <memory>

class QObject;
class QPainter;

namespace quarnel {

// The surface of one painting: the real painter plus the shapes drawn on it. When a
// touch detector is above `place`, this painting's shapes become the ones that
// answer its taps (replacing those of any earlier painting).
class TouchyCanvas {
public:
    TouchyCanvas(const QObject* place, QPainter* canvas);

    QPainter* canvas() const { return canvas_; }
    ShapeHandler& handler() { return *handler_; }

    // Draws a path with a paint (fill and/or stroke) and registers it as a shape.
    void drawPath(const QPainterPath& path, const Shape::Paint& paint,
                  GestureCallbackMap gestureMap);

private:
    QPainter* canvas_;
    std::shared_ptr<ShapeHandler> handler_;
};

}  // namespace quarnel
