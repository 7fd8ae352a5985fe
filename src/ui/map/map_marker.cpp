#include "ui/map/map_marker.h"

#include "ui/components/circle.h"
#include "ui/components/label.h"
#include "ui/components/qn_colors.h"
#include "ui/map/map_transform_controller.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace quarnel {

namespace {

// The focus ring: a white halo under a deep accent ring, visible on land and sea.
constexpr double kRingGap = 4, kRingWidth = 2.5, kHaloWidth = 5.5;
constexpr double kFrameWidth = 2;

// Label offsets from the disc box's left and bottom edges.
constexpr double kPointLabelLeft = 12, kPointLabelBottom = 10;
constexpr double kGroupLabelLeft = 40, kGroupLabelBottom = 30;

QColor markerColor(double opacity = 1.0) {
    QColor c = colors::accent;
    c.setAlphaF(float(opacity));
    return c;
}

}  // namespace

MapPointDisplay::MapPointDisplay(std::optional<MapPoint> point, std::optional<MapPointGroup> group,
                                 std::function<void()> onTap)
    : point_(std::move(point)), group_(std::move(group)), onTap_(std::move(onTap)) {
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

QRectF MapPointDisplay::box() const {
    const double r = radius();
    const QPointF c = centre();
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

QRectF MapPointDisplay::paintedRect() const {
    QRectF rect = box();
    const QString& label = group_ ? group_->label : point_->label;
    if (!label.isEmpty()) {
        const QSizeF size = Label::boxSize(label);
        const double left = group_ ? kGroupLabelLeft : kPointLabelLeft;
        const double bottom = group_ ? kGroupLabelBottom : kPointLabelBottom;
        const QPointF bottomLeft(rect.left() + left, rect.bottom() - bottom);
        rect |= QRectF(bottomLeft.x(), bottomLeft.y() - size.height(), size.width(), size.height())
                    .adjusted(-Label::kShadowMargin, -Label::kShadowMargin, Label::kShadowMargin,
                              Label::kShadowMarginBottom);
    }
    return rect;
}

void MapPointDisplay::tap() const {
    // The action may rebuild the layer that holds this marker: run a copy.
    if (auto action = onTap_) action();
}

void MapPointDisplay::paint(QPainter& painter) const {
    const QRectF b = box();
    if (group_) {
        Circle::paint(painter, centre(), kGroupRadius, markerColor(0.5));
        Circle::paint(painter, centre(), kGroupInnerRadius, markerColor(), group_->countText,
                      kCountFontSize);
        Label::paint(painter, QPointF(b.left() + kGroupLabelLeft, b.bottom() - kGroupLabelBottom),
                     group_->label);
    } else {
        Circle::paint(painter, centre(), kPointRadius, markerColor());
        Label::paint(painter, QPointF(b.left() + kPointLabelLeft, b.bottom() - kPointLabelBottom),
                     point_->label);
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
    if (transform_) connect(transform_, &MapTransformController::changed, this, &QNMapMarker::rebuild);
    setNodes(std::move(nodes));
}

void QNMapMarker::setNodes(QList<MapNode> nodes) {
    // MapNode's equality looks at coordinates only; the layer shows more.
    const auto same = [](const MapNode& a, const MapNode& b) {
        return a == b && a.label == b.label && a.identifier == b.identifier;
    };
    if (!nominal_.empty() && std::equal(nodes.begin(), nodes.end(), nodes_.begin(), nodes_.end(), same)) return;
    nodes_ = std::move(nodes);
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

void QNMapMarker::rebuild() {
    const QTransform matrix = transform_ ? transform_->value() : QTransform();
    QList<MapPoint> points;
    points.reserve(nodes_.size());
    for (qsizetype i = 0; i < nodes_.size(); ++i) {
        const QPointF p = matrix.map(nominal_[size_t(i)]);
        points.append(MapPoint{nodes_[i], p.x(), p.y(), nodes_[i].label});
    }
    markers_ = MapMarkers::fromPoints(points);
    displays_.clear();
    displays_.reserve(size_t(markers_.groups.size() + markers_.singles.size()));
    for (qsizetype g = 0; g < markers_.groups.size(); ++g) {
        displays_.emplace_back(std::nullopt, markers_.groups[g], [this, g] {
            if (!onGroup_) return;
            QVariantList ids;
            for (const MapPoint& p : markers_.groups[g].points) ids.append(p.node.identifier);
            onGroup_(ids);
        });
    }
    for (qsizetype s = 0; s < markers_.singles.size(); ++s) {
        displays_.emplace_back(markers_.singles[s], std::nullopt, [this, s] {
            const QVariant id = markers_.singles[s].node.identifier;
            if (onPoint_) onPoint_(id);
        });
    }
    update();
}

const MapPointDisplay* QNMapMarker::markerAt(const QPointF& position) const {
    // Later markers lie on top.
    for (auto it = displays_.rbegin(); it != displays_.rend(); ++it)
        if (it->box().contains(position)) return &*it;
    return nullptr;
}

const MapPointDisplay* QNMapMarker::markerOf(const QVariant& identifier) const {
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
    for (const MapPointDisplay& display : displays_)
        if (display.paintedRect().intersects(visible)) display.paint(painter);
    if (!focusShown_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (const MapPointDisplay* focused = markerOf(focusedNode_)) {
        const double r = focused->radius() + kRingGap;
        painter.setPen(QPen(colors::white, kHaloWidth));
        painter.drawEllipse(focused->centre(), r, r);
        painter.setPen(QPen(colors::accentDeep, kRingWidth));
        painter.drawEllipse(focused->centre(), r, r);
    }
    painter.setPen(QPen(colors::accentDeep, kFrameWidth));
    painter.drawRect(QRectF(rect()).adjusted(kFrameWidth / 2, kFrameWidth / 2, -kFrameWidth / 2, -kFrameWidth / 2));
}

}  // namespace quarnel
