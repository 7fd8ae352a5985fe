#pragma once

#include <QString>

namespace quarnel {

// A point on the globe, in degrees.
struct LatLong {
    double latitude = 0.0;
    double longitude = 0.0;

    // Reads "longitude,latitude" (two decimal numbers). Throws std::invalid_argument
    // when the text is not two numbers.
    static LatLong fromString(const QString& text);

    bool operator==(const LatLong&) const = default;
};

}  // namespace quarnel
