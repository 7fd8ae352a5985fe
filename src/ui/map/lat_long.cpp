/*
 * Parses a coordinate pair, tolerating spaces around each number.
 */
#include "ui/map/lat_long.h"

#include <QStringList>

#include <stdexcept>

namespace quarnel {

LatLong LatLong::fromString(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    bool okLong = false, okLat = false;
    if (parts.size() == 2) {
        const double longitude = parts[0].trimmed().toDouble(&okLong);
        const double latitude = parts[1].trimmed().toDouble(&okLat);
        // The text has longitude first, the struct latitude first: "13.4,52.5" gives latitude 52.5
        // and longitude 13.4.
        if (okLong && okLat) return {latitude, longitude};
    }
    throw std::invalid_argument("not a longitude,latitude pair: " + text.toStdString());
}

}  // namespace quarnel
