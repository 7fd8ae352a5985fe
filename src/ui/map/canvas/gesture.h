#pragma once

#include <QPointF>

#include <functional>
#include <map>

namespace quarnel {

// The kinds of gesture a painted shape can answer.
enum class GestureType { onTapUp };

// What is known about the release of a tap.
struct TapUpDetails {
    QPointF localPosition;   // in the painted view's canvas coordinates
    QPointF globalPosition;  // on the screen
};

// One gesture on its way from the hosting view to the shapes.
struct Gesture {
    GestureType type = GestureType::onTapUp;
    TapUpDetails details;
};

using GestureAction = std::function<void(const TapUpDetails&)>;
using GestureCallbackMap = std::map<GestureType, GestureAction>;

}  // namespace quarnel
