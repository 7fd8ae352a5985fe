/*
 * Places, paints and finds the markers of the map's nodes. setNodes projects the nodes once to
 * untransformed map positions; rebuild maps these through the current transform, groups close
 * points, merges discs that still overlap, and creates one MapPointDisplay for each remaining
 * marker. Labels are then placed one after another where they cover least. Painting, hit testing
 * and lookup by identifier work on the same display list, which rebuild replaces, so pointers into
 * it last only until the next change of nodes or transform.
 */
#include "ui/map/map_marker.h"

#include "ui/components/label.h"
#include "ui/components/qn_colors.h"
#include "ui/map/map_transform_controller.h"

#include "ui/components/qn_text_style.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace quarnel {

namespace {

// The focus ring: a white halo under a deep accent ring, visible on land and sea.
constexpr double kRingGap = 4, kRingWidth = 2.5, kHaloWidth = 5.5;
constexpr double kFrameWidth = 2;

// A group's label sits where it always did: 40 from the disc box's left and
// 30 above its bottom, just clear of the disc on its right.
constexpr double kGroupLabelLeft = 40, kGroupLabelBottom = 30;

// Whether `rect` comes nearer than `gap` to the disc.
bool touchesDisc(const QRectF& rect, const QPointF& centre, double radius, double gap) {
    if (rect.isEmpty()) return false;
    // Zero while the centre lies between the edges, else the distance to the nearer one: edges at
    // 30 and 50 with the centre at 10 give 20.
    const double dx = std::max({rect.left() - centre.x(), 0.0, centre.x() - rect.right()});
    const double dy = std::max({rect.top() - centre.y(), 0.0, centre.y() - rect.bottom()});
    const double reach = radius + gap;
    // Places built to touch the circle exactly must not fail on rounding.
    return dx * dx + dy * dy < reach * reach - 1e-6;
}

QRectF withShadow(const QRectF& box) {
    return box.adjusted(-Label::kShadowMargin, -Label::kShadowMargin, Label::kShadowMargin,
                        Label::kShadowMarginBottom);
}

double area(const QRectF& r) { return r.isEmpty() ? 0.0 : r.width() * r.height(); }

// `box` moved the least so that it lies with its shadow inside `view` (when
// the view is large enough).
QRectF slidIntoView(const QRectF& box, const QRectF& view) {
    const QRectF painted = withShadow(box);
    if (painted.width() > view.width() || painted.height() > view.height()) return box;
    // The box fits, so at most one side sticks out and one term is zero: a painted right edge at
    // 412 in a view ending at 400 gives -12.
    const double dx = std::max(view.left() - painted.left(), 0.0) - std::max(painted.right() - view.right(), 0.0);
    const double dy = std::max(view.top() - painted.top(), 0.0) - std::max(painted.bottom() - view.bottom(), 0.0);
    return box.translated(dx, dy);
}

// A label further than this from its disc gets a line to it.
constexpr double kLeaderFrom = 6.0;

QColor markerColor(double opacity = 1.0) {
    QColor c = colors::accent;
    c.setAlphaF(float(opacity));
    return c;
}

}  // namespace

MapPointDisplay::MapPointDisplay(std::optional<MapPoint> point, std::optional<MapPointGroup> group,
                                 std::function<void()> onTap)
    : point_(std::move(point)), group_(std::move(group)), onTap_(std::move(onTap)) {
    // Exactly one of the two must be set: the other methods test group_ alone and read point_
    // without a check when it is empty.
    if (point_ && group_)
        throw std::invalid_argument("Either point or group can be specified, but not both");
    if (!point_ && !group_) throw std::invalid_argument("Either point or group must be specified");
}

QPointF MapPointDisplay::centre() const {
    return group_ ? QPointF(group_->x, group_->y) : QPointF(point_->x, point_->y);
}

QVariantList MapPointDisplay::identifiers() const {
    if (!group_) return {point_->node.identifier};
    QVariantList ids;
    ids.reserve(group_->points.size());
    for (const MapPoint& p : group_->points) ids.append(p.node.identifier);
    return ids;
}

bool MapPointDisplay::holds(const QVariant& identifier) const {
    if (!group_) return point_->node.identifier == identifier;
    return std::any_of(group_->points.cbegin(), group_->points.cend(),
                       [&](const MapPoint& p) { return p.node.identifier == identifier; });
}

// The square round the disc. Visibility tests and markerAt use it too, so a position in a corner,
// just off the disc, still counts as a hit.
QRectF MapPointDisplay::box() const {
    const double r = radius();
    const QPointF c = centre();
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

QRectF MapPointDisplay::paintedRect() const {
    const QRectF label = labelPaintedRect();
    return label.isEmpty() ? box() : box() | label;
}

// The candidate boxes in order of preference, of which labelRect uses the first while no box has
// been set. An empty label size gives no places.
std::vector<QRectF> MapPointDisplay::labelPlaces() const {
    const QSizeF size = Label::boxSize(label());
    if (size.isEmpty()) return {};
    const QPointF c = centre();
    const double w = size.width(), h = size.height();
    // Corners touch the circle `reach` round the centre; sides are tangent to it.
    const double reach = radius() + kLabelGap;
    // On the diagonal both offsets are reach / √2: a reach of 20 gives about 14.1 each way, which
    // puts the box's nearest corner 20 from the centre.
    const double d = reach / std::sqrt(2.0);
    std::vector<QRectF> places;
    places.reserve(9);
    if (group_) {
        const QRectF b = box();
        places.emplace_back(b.left() + kGroupLabelLeft, b.bottom() - kGroupLabelBottom - h, w, h);
    }
    places.emplace_back(c.x() + d, c.y() - d - h, w, h);      // upper right
    places.emplace_back(c.x() + reach, c.y() - h / 2, w, h);  // right
    places.emplace_back(c.x() + d, c.y() + d, w, h);          // lower right
    places.emplace_back(c.x() - d - w, c.y() - d - h, w, h);  // upper left
    places.emplace_back(c.x() - reach - w, c.y() - h / 2, w, h);
    places.emplace_back(c.x() - d - w, c.y() + d, w, h);
    places.emplace_back(c.x() - w / 2, c.y() - reach - h, w, h);  // above
    places.emplace_back(c.x() - w / 2, c.y() + reach, w, h);      // below
    return places;
}

QRectF MapPointDisplay::labelRect() const {
    if (labelBox_) return *labelBox_;
    const std::vector<QRectF> places = labelPlaces();
    return places.empty() ? QRectF() : places.front();
}

QRectF MapPointDisplay::labelPaintedRect() const {
    const QRectF box = labelRect();
    return box.isEmpty() ? QRectF() : withShadow(box);
}

// Measures the count at the whole font size and scales the result down, as paintMarkers does when
// it draws, so the rectangle matches the text.
QRectF MapPointDisplay::countRect() const {
    if (!group_) return {};
    const double scale = kCountFontSize / kCountFontWholeSize;
    const QFontMetricsF metrics(kitFont(kCountFontWholeSize));
    QRectF rect(0, 0, metrics.horizontalAdvance(group_->countText) * scale, metrics.height() * scale);
    rect.moveCenter(centre());
    return rect;
}

void MapPointDisplay::tap() const {
    // The action may rebuild the layer that holds this marker: run a copy.
    if (auto action = onTap_) action();
}

void MapPointDisplay::paint(QPainter& painter) const {
    paintMarker(painter);
    paintLabel(painter);
}

// paintMarkers leaves its pen, brush, font and render hint behind, so the state is saved round it.
void MapPointDisplay::paintMarker(QPainter& painter) const {
    painter.save();
    paintMarkers(painter, {this});
    painter.restore();
}

void MapPointDisplay::paintMarkers(QPainter& painter, const std::vector<const MapPointDisplay*>& markers) {
    // One painter state for all of them: a frame of a pan draws hundreds.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Painted in passes, not marker by marker: the translucent outer discs of the groups first,
    // then their solid centres, then single points, then counts. That way no outer disc dims
    // another marker's centre or count, and brush and font change rarely.
    painter.setBrush(markerColor(0.5));
    for (const MapPointDisplay* m : markers)
        if (m->group_) painter.drawEllipse(m->centre(), kGroupRadius, kGroupRadius);
    painter.setBrush(markerColor());
    for (const MapPointDisplay* m : markers)
        if (m->group_) painter.drawEllipse(m->centre(), kGroupInnerRadius, kGroupInnerRadius);
    for (const MapPointDisplay* m : markers)
        if (!m->group_) painter.drawEllipse(m->centre(), kPointRadius, kPointRadius);

    // Qt resolves a font to a whole pixel size: the next whole size, scaled
    // down, draws the count at its fractional size.
    const double scale = kCountFontSize / kCountFontWholeSize;
    // The disc's radius in the scaled-down text coordinates: at a scale of 0.8, a radius of 20
    // becomes 25, and drawing shrinks it back to 20.
    const double r = kGroupRadius / scale;
    const QTransform base = painter.transform();
    painter.setPen(colors::white);
    painter.setFont(kitFont(kCountFontWholeSize));
    for (const MapPointDisplay* m : markers) {
        if (!m->group_) continue;
        // Scaling comes first, then the move to the marker's centre, then the painter's own
        // transform; starting from `base` each time keeps them from adding up.
        painter.setTransform(QTransform(scale, 0, 0, scale, m->centre().x(), m->centre().y()) * base);
        painter.drawText(QRectF(-r, -r, 2 * r, 2 * r), Qt::AlignCenter, m->group_->countText);
    }
    painter.setTransform(base);
}

void MapPointDisplay::paintLabel(QPainter& painter) const {
    const QRectF box = labelRect();
    if (box.isEmpty()) return;
    // Moved away by its neighbours, a label keeps a line to its marker.
    const QPointF c = centre();
    // The point of the box closest to the centre; a centre inside the box gives itself and a
    // distance of zero, so no line.
    const QPointF nearest(std::clamp(c.x(), box.left(), box.right()), std::clamp(c.y(), box.top(), box.bottom()));
    const double distance = QLineF(c, nearest).length();
    if (distance > radius() + kLabelGap + kLeaderFrom) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = colors::ink;
        line.setAlphaF(0.55f);
        painter.setPen(QPen(line, 1.2));
        // Starts at the disc's rim: with a radius of 10 and a distance of 40, a quarter of the way
        // to the box. The test above rules out dividing by a distance of zero.
        painter.drawLine(c + (nearest - c) * (radius() / distance), nearest);
        painter.restore();
    }
    Label::paint(painter, box.bottomLeft(), label());
}

// Joins markers whose discs overlap until none do. Each round links overlapping pairs into sets
// with a union-find and rebuilds the markers; a joined group sits at the mean of its points, where
// it may overlap something new, hence the rounds.
MapMarkers mergeOverlappingMarkers(MapMarkers markers) {
    struct Disc {
        QPointF centre;
        double radius;
    };
    constexpr double kCell = 2 * MapPointDisplay::kGroupRadius;  // the widest reach of two discs
    for (;;) {
        // Groups first, then singles, as they are drawn.
        const qsizetype groupCount = markers.groups.size();
        // One numbering for both kinds: indices below groupCount are groups, the rest are singles.
        const qsizetype n = groupCount + markers.singles.size();
        std::vector<Disc> discs;
        discs.reserve(size_t(n));
        for (const MapPointGroup& g : markers.groups) discs.push_back({{g.x, g.y}, MapPointDisplay::kGroupRadius});
        for (const MapPoint& p : markers.singles) discs.push_back({{p.x, p.y}, MapPointDisplay::kPointRadius});

        // Neighbours through a uniform grid: discs that overlap lie in
        // neighbouring cells.
        const auto cellOf = [](double v) {
            return std::int64_t(std::clamp(std::floor(v / kCell), -double(1 << 30), double(1 << 30)));
        };
        const auto key = [](std::int64_t cx, std::int64_t cy) {
            return (std::uint64_t(cx + (std::int64_t(1) << 31)) << 32) | std::uint32_t(cy + (std::int64_t(1) << 31));
        };
        std::vector<std::pair<std::uint64_t, int>> cells;
        cells.reserve(size_t(n));
        for (int i = 0; i < int(n); ++i) {
            const QPointF& c = discs[size_t(i)].centre;
            // A marker without a finite position overlaps nothing, but it keeps its index and is
            // carried over unmerged.
            if (std::isfinite(c.x()) && std::isfinite(c.y())) cells.emplace_back(key(cellOf(c.x()), cellOf(c.y())), i);
        }
        std::sort(cells.begin(), cells.end());

        std::vector<int> parent(static_cast<size_t>(n));
        for (int i = 0; i < int(n); ++i) parent[size_t(i)] = i;
        // Finds a set's smallest index, shortening the chain on the way by pointing each visited
        // entry at its grandparent.
        const auto root = [&parent](int i) {
            while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            return i;
        };
        bool merged = false;
        for (const auto& [cellKey, i] : cells) {
            const Disc& a = discs[size_t(i)];
            const std::int64_t cx = cellOf(a.centre.x()), cy = cellOf(a.centre.y());
            for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx) {
                auto it = std::lower_bound(cells.begin(), cells.end(), std::pair{key(gx, cy - 1), -1});
                for (; it != cells.end() && it->first <= key(gx, cy + 1); ++it) {
                    const int j = it->second;
                    // Both discs of a pair meet each other in this search; the lower index handles
                    // it.
                    if (j <= i) continue;
                    const Disc& b = discs[size_t(j)];
                    const double dx = a.centre.x() - b.centre.x(), dy = a.centre.y() - b.centre.y();
                    const double reach = a.radius + b.radius;
                    // Compared as squares: radii 14 and 6 with centres 16 apart overlap, since 256
                    // is below 400.
                    if (dx * dx + dy * dy >= reach * reach) continue;  // touching is fine
                    const int ra = root(i), rb = root(j);
                    if (ra == rb) continue;
                    // The smaller root wins, which makes a set's root its first member; the
                    // rebuilding below relies on that.
                    parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
                    merged = true;
                }
            }
        }
        // Ends the loop: a round that merges leaves fewer markers than it began with, so there is
        // a last one.
        if (!merged) return markers;

        // Each set becomes one group at its first member's place in the
        // order; its points keep the order of the markers they came from.
        std::vector<QList<MapPoint>> members(static_cast<size_t>(n));
        for (int i = 0; i < int(n); ++i) {
            QList<MapPoint>& into = members[size_t(root(i))];
            if (i < groupCount) into += markers.groups[i].points;
            else into.append(markers.singles[i - groupCount]);
        }
        MapMarkers next;
        for (int i = 0; i < int(n); ++i) {
            if (root(i) != i) continue;
            QList<MapPoint>& points = members[size_t(i)];
            if (points.size() == 1) next.singles.append(points.front());
            else next.groups.append(MapPointGroup(std::move(points)));
        }
        markers = std::move(next);
    }
}

QNMapMarker::QNMapMarker(QList<MapNode> nodes, MapAttributes attributes,
                         MapTransformController* transform, double mapWidth, double mapHeight,
                         MapPointAction onPoint, MapGroupAction onGroup, QWidget* parent)
    : QWidget(parent),
      attributes_(attributes),
      transform_(transform),
      mapWidth_(mapWidth),
      mapHeight_(mapHeight),
      onPoint_(std::move(onPoint)),
      onGroup_(std::move(onGroup)) {
    // Input belongs to the map beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The positions depend on the transform, so each change rebuilds the layer; without a
    // controller the map is shown untransformed.
    if (transform_) connect(transform_, &MapTransformController::changed, this, &QNMapMarker::rebuild);
    setNodes(std::move(nodes));
}

void QNMapMarker::setNodes(QList<MapNode> nodes) {
    // MapNode's equality looks at coordinates only; the layer shows more.
    const auto same = [](const MapNode& a, const MapNode& b) {
        return a == b && a.label == b.label && a.identifier == b.identifier;
    };
    // Unchanged nodes keep their displays and labels; while no nodes are stored yet, the call goes
    // through.
    if (!nominal_.empty() && std::equal(nodes.begin(), nodes.end(), nodes_.begin(), nodes_.end(), same)) return;
    nodes_ = std::move(nodes);
    // nominal_ runs parallel to nodes_, index for index, and holds the positions before the
    // transform, so panning and zooming need no new projection.
    nominal_.clear();
    nominal_.reserve(size_t(nodes_.size()));
    for (const MapNode& node : nodes_)
        nominal_.push_back(attributes_.latLongToPixels({node.latitude, node.longitude}, mapWidth_, mapHeight_));
    rebuild();
}

QPointF QNMapMarker::mapPosition(const LatLong& point) const {
    const QPointF p = attributes_.latLongToPixels(point, mapWidth_, mapHeight_);
    return transform_ ? transform_->value().map(p) : p;
}

// Grouping works on transformed positions, so zooming in can pull groups apart and zooming out can
// form them.
void QNMapMarker::rebuild() {
    const QTransform matrix = transform_ ? transform_->value() : QTransform();
    QList<MapPoint> points;
    points.reserve(nodes_.size());
    for (qsizetype i = 0; i < nodes_.size(); ++i) {
        const QPointF p = matrix.map(nominal_[size_t(i)]);
        points.append(MapPoint{nodes_[i], p.x(), p.y(), nodes_[i].label});
    }
    markers_ = mergeOverlappingMarkers(MapMarkers::fromPoints(points));
    displays_.clear();
    displays_.reserve(size_t(markers_.groups.size() + markers_.singles.size()));
    for (qsizetype g = 0; g < markers_.groups.size(); ++g) {
        // The action keeps an index, not a reference: markers_ and displays_ are replaced
        // together, so the index stays right for as long as this display is in use.
        displays_.emplace_back(std::nullopt, markers_.groups[g], [this, g] {
            if (!onGroup_) return;
            QVariantList ids;
            for (const MapPoint& p : markers_.groups[g].points) ids.append(p.node.identifier);
            onGroup_(ids);
        });
    }
    for (qsizetype s = 0; s < markers_.singles.size(); ++s) {
        displays_.emplace_back(markers_.singles[s], std::nullopt, [this, s] {
            // Copied out first, since the handler may replace markers_ while it runs.
            const QVariant id = markers_.singles[s].node.identifier;
            if (onPoint_) onPoint_(id);
        });
    }
    placeLabels();
    update();
}

void QNMapMarker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLabels();
}

// Places labels greedily in display order, groups before singles: each avoids the discs and the
// labels already placed, and is not moved again for later ones.
void QNMapMarker::placeLabels() {
    const QRectF view = QRectF(rect());
    std::vector<QRectF> placed;
    for (MapPointDisplay& display : displays_) {
        if (display.label().isEmpty()) continue;
        // A marker out of view takes its label with it.
        if (!display.box().intersects(view)) {
            display.placeLabel({});
            continue;
        }
        // Beside the disc first, then further out; each also slid along the
        // view's edge when it crosses it.
        const QPointF c = display.centre();
        std::vector<QRectF> places;
        for (double further : {0.0, 12.0, 24.0, 36.0}) {
            for (QRectF place : display.labelPlaces()) {
                // Pushed straight away from the disc: an offset of (30, 40) has length 50, so 12
                // further adds (7.2, 9.6).
                const QPointF away = place.center() - c;
                const double length = std::hypot(away.x(), away.y());
                if (length > 0) place.translate(away * (further / length));
                places.push_back(place);
                // The unmoved place is kept ahead of the slid one, which may come to lie over the
                // disc.
                const QRectF inView = slidIntoView(place, view);
                if (inView != place) places.push_back(inView);
            }
        }
        // Only discs within reach of the places can be in the way.
        QRectF reach = display.box();
        for (const QRectF& place : places) reach |= place;
        reach.adjust(-MapPointDisplay::kGroupRadius, -MapPointDisplay::kGroupRadius, MapPointDisplay::kGroupRadius,
                     MapPointDisplay::kGroupRadius);
        std::vector<const MapPointDisplay*> near;
        for (const MapPointDisplay& other : displays_)
            if (other.box().intersects(reach)) near.push_back(&other);

        // The first free place; else the one covering least, moved into view.
        const auto cost = [&](const QRectF& place) {
            const QRectF painted = withShadow(place);
            // Area outside the view weighs most: 2 square pixels cost 2,000,000, while a disc in
            // the way costs 1000 plus the area covered, so 50 square pixels make 1050. A free
            // place costs 0.
            double c = 1e6 * (area(painted) - area(painted & view));
            // `near` includes the label's own disc, so a place slid over it pays as well.
            for (const MapPointDisplay* other : near)
                if (touchesDisc(place, other->centre(), other->radius(), MapPointDisplay::kLabelGap))
                    c += 1e3 + area(place & other->box());
            const QRectF spaced = place.adjusted(-MapPointDisplay::kLabelGap, -MapPointDisplay::kLabelGap,
                                                 MapPointDisplay::kLabelGap, MapPointDisplay::kLabelGap);
            for (const QRectF& label : placed)
                if (spaced.intersects(label)) c += 1e3 + area(spaced & label);
            return c;
        };
        QRectF best;
        double bestCost = std::numeric_limits<double>::infinity();
        for (const QRectF& place : places) {
            const double c = cost(place);
            // Strictly less, so that among equal costs the earlier, preferred place stays.
            if (c < bestCost) {
                best = place;
                bestCost = c;
            }
            if (c == 0) break;
        }
        display.placeLabel(best);
        placed.push_back(best);
    }
}

const MapPointDisplay* QNMapMarker::markerAt(const QPointF& position) const {
    // Later markers lie on top.
    for (auto it = displays_.rbegin(); it != displays_.rend(); ++it)
        if (it->box().contains(position)) return &*it;
    return nullptr;
}

const MapPointDisplay* QNMapMarker::markerOf(const QVariant& identifier) const {
    // An invalid identifier means no node, and must not match nodes that carry none.
    if (!identifier.isValid()) return nullptr;
    for (const MapPointDisplay& display : displays_)
        if (display.holds(identifier)) return &display;
    return nullptr;
}

std::vector<const MapPointDisplay*> QNMapMarker::readingOrder() const {
    std::vector<const MapPointDisplay*> order;
    order.reserve(displays_.size());
    for (const MapPointDisplay& display : displays_) order.push_back(&display);
    std::stable_sort(order.begin(), order.end(), [](const MapPointDisplay* a, const MapPointDisplay* b) {
        const QPointF p = a->centre(), q = b->centre();
        return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y();
    });
    return order;
}

void QNMapMarker::setFocusedNode(const QVariant& identifier) {
    if (focusedNode_ == identifier) return;
    // Kept as an identifier, not a pointer, so the focus survives a rebuild and follows its node
    // into or out of a group.
    focusedNode_ = identifier;
    if (focusShown_) update();
}

void QNMapMarker::setFocusShown(bool shown) {
    if (focusShown_ == shown) return;
    focusShown_ = shown;
    update();
}

void QNMapMarker::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF visible = QRectF(event->rect());
    std::vector<const MapPointDisplay*> shown;
    shown.reserve(displays_.size());
    for (const MapPointDisplay& display : displays_)
        if (display.box().intersects(visible)) shown.push_back(&display);
    painter.save();
    MapPointDisplay::paintMarkers(painter, shown);
    painter.restore();
    // Labels go above all discs. They are tested on their own, since a label can need repainting
    // when its disc does not.
    for (const MapPointDisplay& display : displays_)
        if (display.labelPaintedRect().intersects(visible)) display.paintLabel(painter);
    if (!focusShown_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (const MapPointDisplay* focused = markerOf(focusedNode_)) {
        const double r = focused->radius() + kRingGap;
        // The wider white stroke goes first and shows 1.5 on each side of the accent ring: (5.5 -
        // 2.5) / 2.
        painter.setPen(QPen(colors::white, kHaloWidth));
        painter.drawEllipse(focused->centre(), r, r);
        painter.setPen(QPen(colors::accentDeep, kRingWidth));
        painter.drawEllipse(focused->centre(), r, r);
    }
    painter.setPen(QPen(colors::accentDeep, kFrameWidth));
    // Moved in by half the pen's width, so the whole stroke falls inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(kFrameWidth / 2, kFrameWidth / 2, -kFrameWidth / 2, -kFrameWidth / 2));
}

}  // namespace quarnel

#include "moc_map_marker.cpp"
