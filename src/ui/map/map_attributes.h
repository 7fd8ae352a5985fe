#pragma once

#include "ui/map/lat_long.h"

#include <QPointF>

namespace quarnel {

// The frame of the Mercator projection of the world outline.
struct MapAttributes {
    double mapWidth = 1009.0;
    double mapHeight = 651.0;
    LatLong topLeft{83.68, -169.68};
    LatLong bottomRight{-55.5, 190.3};

    double aspectRatio() const { return mapHeight / mapWidth; }

    // The position of `point` on a map drawn `width` by `height` pixels.
    QPointF latLongToPixels(const LatLong& point, double width, double height) const;

    // The Mercator ordinate of a latitude in degrees.
    static double mercatorYProject(double latitude);
};

}  // namespace quarnel
