#include "ui/map/map_node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdint>
#include <unordered_map>

namespace quarnel {

namespace {

bool close(const QPointF& a, const QPointF& b, double distance) {
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy) <= distance;
}

}  // namespace

double averageValue(const QList<double>& values) {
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
    for (int seed = 0; seed < n; ++seed) {
        if (taken[seed]) continue;
        std::vector<int> cluster{seed};
        taken[seed] = 1;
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
        return std::int64_t(std::clamp(std::floor(v / distance), -kLimit, kLimit));
    };
    auto key = [](std::int64_t cx, std::int64_t cy) {
        return (std::uint64_t(cx + (std::int64_t(1) << 31)) << 32) |
               std::uint32_t(cy + (std::int64_t(1) << 31));
    };
    std::unordered_map<std::uint64_t, std::vector<int>> grid;
    grid.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QPointF& p = points[i];
        if (std::isfinite(p.x()) && std::isfinite(p.y()) && distance > 0)
            grid[key(cellOf(p.x()), cellOf(p.y()))].push_back(i);  // ascending per cell
    }
    std::vector<char> taken(n, 0);
    std::vector<std::vector<int>> clusters;
    std::vector<int> found;
    for (int seed = 0; seed < n; ++seed) {
        if (taken[seed]) continue;
        std::vector<int> cluster{seed};
        taken[seed] = 1;
        for (size_t k = 0; k < cluster.size(); ++k) {
            const QPointF& member = points[cluster[k]];
            if (!std::isfinite(member.x()) || !std::isfinite(member.y()) || distance <= 0) continue;
            const std::int64_t cx = cellOf(member.x()), cy = cellOf(member.y());
            found.clear();
            for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx) {
                for (std::int64_t gy = cy - 1; gy <= cy + 1; ++gy) {
                    auto cell = grid.find(key(gx, gy));
                    if (cell == grid.end()) continue;
                    auto& indices = cell->second;
                    // Drop points taken since the cell was last visited.
                    std::erase_if(indices, [&taken](int j) { return taken[j] != 0; });
                    for (int j : indices)
                        if (close(member, points[j], distance)) found.push_back(j);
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
