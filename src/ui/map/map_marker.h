#pragma once

#include "ui/map/map_attributes.h"
#include "ui/map/map_node.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quarnel {

class MapTransformController;

using MapPointAction = std::function<void(const QVariant& identifier)>;
using MapGroupAction = std::function<void(const QVariantList& identifiers)>;

// One marker: a single point or a group. Painted by the marker layer rather than
// being a widget of its own, so thousands of nodes stay cheap.
class MapPointDisplay {
public:
    static constexpr double kPointRadius = 7.5;
    static constexpr double kGroupRadius = 20.0;
    static constexpr double kGroupInnerRadius = 14.0;
    static constexpr double kCountFontSize = 18.6;
    static constexpr double kCountFontWholeSize = 19.0;  // drawn scaled to kCountFontSize
    // Room between a label and any disc or other label.
    static constexpr double kLabelGap = 2.0;

    // Exactly one of `point` and `group` is given; both throws std::invalid_argument
    // "Either point or group can be specified, but not both" (neither throws too).
    MapPointDisplay(std::optional<MapPoint> point, std::optional<MapPointGroup> group,
                    std::function<void()> onTap);

    const MapPoint* point() const { return point_ ? &*point_ : nullptr; }
    const MapPointGroup* group() const { return group_ ? &*group_ : nullptr; }
    double radius() const { return group_ ? kGroupRadius : kPointRadius; }
    QPointF centre() const;
    const QString& label() const { return group_ ? group_->label : point_->label; }
    // The identifiers of the marker's nodes, in member order.
    QVariantList identifiers() const;
    bool holds(const QVariant& identifier) const;
    // The outer disc's square: taps released inside it run the action.
    QRectF box() const;
    // Everything the marker paints, its label included.
    QRectF paintedRect() const;

    // The label's box (empty without a label, or when the layer leaves it
    // out), and with the room its shadow takes.
    QRectF labelRect() const;
    QRectF labelPaintedRect() const;
    // Where a label may go, best first: beside the disc all round, clear of it.
    std::vector<QRectF> labelPlaces() const;
    // Set by the layer, which knows the neighbours; null hides the label.
    void placeLabel(const QRectF& box) { labelBox_ = box; }
    // The count text's box on a group's disc (empty for a point).
    QRectF countRect() const;

    void tap() const;
    // The disc (and count), then the label: the layer paints all discs first
    // so that no disc covers a label.
    void paint(QPainter& painter) const;
    void paintMarker(QPainter& painter) const;
    // The discs and counts of many markers: halos, then discs, then counts.
    static void paintMarkers(QPainter& painter, const std::vector<const MapPointDisplay*>& markers);
    void paintLabel(QPainter& painter) const;

private:
    std::optional<MapPoint> point_;
    std::optional<MapPointGroup> group_;
    std::function<void()> onTap_;
    std::optional<QRectF> labelBox_;
};

// Markers whose discs would overlap on the screen merge into one group, again
// until none do: a group's disc is wider than the grouping distance, and the
// spread of a group's members can bring its disc over a neighbour.
MapMarkers mergeOverlappingMarkers(MapMarkers markers);

// The marker layer: one marker per node (or per group of nodes lying close on the
// screen), recomputed at every change of the transform. Input is left to the map
// beneath: it asks markerAt() on a tap, so a drag that starts on a marker pans.
class QNMapMarker : public QWidget {
    Q_OBJECT
public:
    QNMapMarker(QList<MapNode> nodes, MapAttributes attributes, MapTransformController* transform,
                double mapWidth, double mapHeight, MapPointAction onPoint, MapGroupAction onGroup,
                QWidget* parent = nullptr);

    void setNodes(QList<MapNode> nodes);
    const QList<MapNode>& nodes() const { return nodes_; }

    // Screen position of a point on the globe under the current transform.
    QPointF mapPosition(const LatLong& point) const;

    const MapMarkers& markers() const { return markers_; }
    // Groups first, then singles: the drawing order.
    const std::vector<MapPointDisplay>& displays() const { return displays_; }
    // The topmost marker whose box holds `position`, or null.
    const MapPointDisplay* markerAt(const QPointF& position) const;
    // The marker that holds the node, or null.
    const MapPointDisplay* markerOf(const QVariant& identifier) const;
    // All markers from west to east (north to south where level): the order in
    // which the keyboard walks them.
    std::vector<const MapPointDisplay*> readingOrder() const;

    // Keyboard focus is kept as a node, not as a marker, so that it follows
    // the node when zooming merges or splits groups. While the focus is shown,
    // the layer rings the marker holding that node and frames the whole view.
    void setFocusedNode(const QVariant& identifier);
    const QVariant& focusedNode() const { return focusedNode_; }
    void setFocusShown(bool shown);
    bool focusShown() const { return focusShown_; }

    // Recomputes positions and groups for the current transform.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts each label in view where it covers no disc and no other label.
    void placeLabels();

    QList<MapNode> nodes_;
    std::vector<QPointF> nominal_;  // nodes at the nominal map size, before the transform
    MapAttributes attributes_;
    QPointer<MapTransformController> transform_;
    double mapWidth_;
    double mapHeight_;
    MapPointAction onPoint_;
    MapGroupAction onGroup_;
    MapMarkers markers_;
    std::vector<MapPointDisplay> displays_;
    QVariant focusedNode_;
    bool focusShown_ = false;
};

}  // namespace quarnel
