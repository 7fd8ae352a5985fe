/*
 * Gathers map points that lie close together into the groups and single markers of the map.
 * Closeness chains: a cluster grows from its first point by whatever lies near one of its members,
 * so its ends may be far apart. One walk compares a member with the whole list; the other, which
 * fromPoints uses, looks only in nearby grid cells. Clusters come out in the order of their first
 * points, and a group sits at the mean of its members.
 */
#include "ui/map/map_node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdint>

namespace quarnel {

namespace {

bool close(const QPointF& a, const QPointF& b, double distance) {
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy) <= distance;
}

}  // namespace

double averageValue(const QList<double>& values) {
    // An empty list has no mean; throwing here also stops a MapPointGroup from being built without
    // members.
    if (values.isEmpty()) throw std::invalid_argument("average of an empty list");
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / values.size();
}

MapPointGroup::MapPointGroup(QList<MapPoint> members) : points(std::move(members)) {
    QList<double> xs, ys;
    QStringList labels;
    for (const MapPoint& p : points) {
        xs.append(p.x);
        ys.append(p.y);
        // Points without a label still count: labels "A", "" and "B" give the text "A, B" and the
        // count "3".
        if (!p.label.isEmpty()) labels.append(p.label);
    }
    x = averageValue(xs);
    y = averageValue(ys);
    label = labels.join(QStringLiteral(", "));
    countText = QString::number(points.size());
}

std::vector<std::vector<int>> groupIndicesPlain(const std::vector<QPointF>& points, double distance) {
    const int n = int(points.size());
    std::vector<char> taken(n, 0);
    std::vector<std::vector<int>> clusters;
    for (int first = 0; first < n; ++first) {
        if (taken[first]) continue;
        std::vector<int> cluster{first};
        taken[first] = 1;
        // The cluster grows while it is walked, hence the index. With distance 10, points at x 0,
        // 8 and 16 form one cluster, because 8 reaches 16.
        for (size_t k = 0; k < cluster.size(); ++k) {
            const QPointF& member = points[cluster[k]];
            for (int j = 0; j < n; ++j) {
                if (!taken[j] && close(member, points[j], distance)) {
                    taken[j] = 1;
                    cluster.push_back(j);
                }
            }
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

std::vector<std::vector<int>> groupIndicesIndexed(const std::vector<QPointF>& points, double distance) {
    const int n = int(points.size());
    // Every point within `distance` of a member lies in the member's cell or one of
    // the eight around it. Non-finite positions stay out of the grid: they are close
    // to nothing, as in the plain walk.
    static constexpr double kLimit = double(1 << 30);
    auto cellOf = [distance](double v) {
        // Rounding down keeps cells equally wide across zero: with distance 10, 25 falls in cell 2
        // and -3 in cell -1. The clamp keeps the conversion to an integer in range.
        return std::int64_t(std::clamp(std::floor(v / distance), -kLimit, kLimit));
    };
    // Column-major keys: the three cells of one column around a row are adjacent.
    auto key = [](std::int64_t cx, std::int64_t cy) {
        // The offset makes negative cells positive, so keys sort in cell order; the clamp in
        // cellOf leaves room for the neighbours' plus and minus one.
        return (std::uint64_t(cx + (std::int64_t(1) << 31)) << 32) |
               std::uint32_t(cy + (std::int64_t(1) << 31));
    };
    auto usable = [distance](const QPointF& p) {
        return distance > 0 && std::isfinite(p.x()) && std::isfinite(p.y());
    };
    struct Entry {
        std::uint64_t key;
        int index;
        // Ties go by index, so each cell keeps its points in list order.
        bool operator<(const Entry& o) const { return key != o.key ? key < o.key : index < o.index; }
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        if (usable(points[i])) entries.push_back({key(cellOf(points[i].x()), cellOf(points[i].y())), i});
    std::sort(entries.begin(), entries.end());
    // Cells as ranges of `order`, points in list order; `cellEnd` shrinks as points
    // are taken, so taken points are skipped only once.
    std::vector<int> order(entries.size());
    std::vector<std::uint64_t> cellKey;
    std::vector<int> cellBegin, cellEnd;
    for (size_t e = 0; e < entries.size(); ++e) {
        order[e] = entries[e].index;
        if (cellKey.empty() || cellKey.back() != entries[e].key) {
            cellKey.push_back(entries[e].key);
            cellBegin.push_back(int(e));
            // The new range starts empty; the increment below counts its first point.
            cellEnd.push_back(int(e));
        }
        ++cellEnd.back();
    }

    std::vector<char> taken(n, 0);
    std::vector<std::vector<int>> clusters;
    std::vector<int> found;
    for (int first = 0; first < n; ++first) {
        if (taken[first]) continue;
        std::vector<int> cluster{first};
        taken[first] = 1;
        for (size_t k = 0; k < cluster.size(); ++k) {
            const QPointF& member = points[cluster[k]];
            if (!usable(member)) continue;
            const std::int64_t cx = cellOf(member.x()), cy = cellOf(member.y());
            found.clear();
            for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx) {
                // Rows cy - 1 to cy + 1 of a column are one run of keys, so a single search finds
                // its start.
                const std::uint64_t last = key(gx, cy + 1);
                auto c = size_t(std::lower_bound(cellKey.begin(), cellKey.end(), key(gx, cy - 1)) -
                                cellKey.begin());
                for (; c < cellKey.size() && cellKey[c] <= last; ++c) {
                    // Untaken points are moved to the front of the range; `end` never passes `s`,
                    // so no unread entry is overwritten.
                    int end = cellBegin[c];
                    for (int s = cellBegin[c]; s < cellEnd[c]; ++s) {
                        const int j = order[size_t(s)];
                        if (taken[j]) continue;
                        order[size_t(end++)] = j;  // keeps list order
                        if (close(member, points[j], distance)) found.push_back(j);
                    }
                    cellEnd[c] = end;
                }
            }
            // The plain walk meets them in list order.
            std::sort(found.begin(), found.end());
            for (int j : found) {
                taken[j] = 1;
                cluster.push_back(j);
            }
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

MapMarkers MapMarkers::fromPoints(const QList<MapPoint>& points) {
    std::vector<QPointF> positions;
    positions.reserve(points.size());
    for (const MapPoint& p : points) positions.emplace_back(p.x, p.y);
    MapMarkers markers;
    for (const auto& cluster : groupIndicesIndexed(positions, groupingDistance)) {
        // Only clusters of two or more become groups; a lone point stays a single marker.
        if (cluster.size() == 1) {
            markers.singles.append(points[cluster.front()]);
            continue;
        }
        QList<MapPoint> members;
        members.reserve(qsizetype(cluster.size()));
        for (int i : cluster) members.append(points[i]);
        markers.groups.append(MapPointGroup(std::move(members)));
    }
    return markers;
}

}  // namespace quarnel
