/*
 * Projects latitude and longitude onto a Mercator map of a given pixel size by linear
 * interpolation between the projected frame edges.
 */
#include "ui/map/map_attributes.h"

#include <cmath>

namespace quarnel {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kQuarterPi = 0.7853981633974483;
}  // namespace

double MapAttributes::mercatorYProject(double latitude) {
    return std::log(std::tan(kQuarterPi + latitude * kDegToRad / 2.0));
}

QPointF MapAttributes::latLongToPixels(const LatLong& point, double width, double height) const {
    double longitude = point.longitude;
    // The map runs past 180° east; longitudes just west of its left edge belong there.
    if (longitude < topLeft.longitude && longitude > -180.0) longitude += 360.0;
    const double left = topLeft.longitude * kDegToRad;
    const double right = bottomRight.longitude * kDegToRad;
    // For the default frame drawn 1009 wide, longitude -175 has become 185 and x is (185 + 169.68)
    // / 359.98 * 1009, about 994; unshifted it would fall left of the map at about -15.
    const double x = (longitude * kDegToRad - left) / (right - left) * width;
    const double top = mercatorYProject(topLeft.latitude);
    const double bottom = mercatorYProject(bottomRight.latitude);
    const double y = (top - mercatorYProject(point.latitude)) / (top - bottom) * height;
    return {x, y};
}

}  // namespace quarnel
