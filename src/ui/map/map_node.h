#pragma once

#include <QHashFunctions>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <vector>

namespace quarnel {

// One node to show on the map. The identifier is handed back to the actions
// unchanged. Equality and hash look at the coordinates only.
struct MapNode {
    double latitude = 0.0;
    double longitude = 0.0;
    QString label;
    QVariant identifier;

    bool operator==(const MapNode& other) const {
        return latitude == other.latitude && longitude == other.longitude;
    }
};

inline size_t qHash(const MapNode& node, size_t salt = 0) {
    return qHashMulti(salt, node.latitude, node.longitude);
}

// A node placed on the screen, in pixels of the map view.
struct MapPoint {
    MapNode node;
    double x = 0.0;
    double y = 0.0;
    QString label;  // the node's label
};

// Two or more points drawn as one marker.
struct MapPointGroup {
    QList<MapPoint> points;  // in the order in which they joined
    double x = 0.0;          // average of the members
    double y = 0.0;
    QString label;      // the members' non-empty labels, joined by ", "
    QString countText;  // the number of members

    explicit MapPointGroup(QList<MapPoint> members);
};

// The result of grouping one list of points.
struct MapMarkers {
    static constexpr double groupingDistance = 17.0;

    QList<MapPointGroup> groups;
    QList<MapPoint> singles;

    // Single-linkage grouping of `points` (see groupIndicesIndexed).
    static MapMarkers fromPoints(const QList<MapPoint>& points);
};

// The sum of a non-empty list divided by its length. Throws std::invalid_argument
// for an empty list.
double averageValue(const QList<double>& values);

// Clusters of point indices. Each cluster starts at the first point not yet taken;
// then, member by member (including those that join meanwhile), every point not yet
// taken lying at most `distance` from the member joins, in list order.
// The plain walk tests every pair; the indexed one visits only neighbouring cells of
// a uniform grid (cell side `distance`) and gives exactly the same clusters.
std::vector<std::vector<int>> groupIndicesPlain(const std::vector<QPointF>& points, double distance);
std::vector<std::vector<int>> groupIndicesIndexed(const std::vector<QPointF>& points, double distance);

}  // namespace quarnel
