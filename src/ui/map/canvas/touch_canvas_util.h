/*
 * Wraps an action as a tap callback map and reads a tap's canvas position for hit testing.
 */
#pragma once

#include "ui/map/canvas/gesture.h"

namespace quarnel {

struct TouchCanvasUtil {
    static GestureCallbackMap getGestureCallbackMap(GestureAction action) {
        return {{GestureType::onTapUp, std::move(action)}};
    }
    static QPointF getPointFromGestureDetail(const TapUpDetails& details) {
        return details.localPosition;
    }
};

}  // namespace quarnel
