#pragma once

#include "ui/map/canvas/gesture.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>

namespace quarnel {

// A painted thing that answers gestures.
class Shape {
public:
    struct Paint {
        QPen pen = Qt::NoPen;
        QBrush brush = Qt::NoBrush;
    };

    Shape(Paint paint, GestureCallbackMap gestureMap)
        : paint_(std::move(paint)), gestureMap_(std::move(gestureMap)) {}
    virtual ~Shape() = default;

    virtual bool isHit(const QPointF& point) const = 0;

    const Paint& paint() const { return paint_; }
    const GestureCallbackMap& gestureMap() const { return gestureMap_; }

private:
    Paint paint_;
    GestureCallbackMap gestureMap_;
};

// A shape whose area is a path. A stroked path answers over its whole fill area,
// like a filled one.
class PathShape : public Shape {
public:
    PathShape(QPainterPath path, Paint paint, GestureCallbackMap gestureMap)
        : Shape(std::move(paint), std::move(gestureMap)), path_(std::move(path)) {}

    bool isHit(const QPointF& point) const override { return path_.contains(point); }
    const QPainterPath& path() const { return path_; }

private:
    QPainterPath path_;
};

}  // namespace quarnel
