#pragma once

#include "ui/map/map_marker.h"
#include "ui/map/map_painter.h"

#include <QPixmap>
#include <QTimer>
#include <QTransform>
#include <QWidget>

class QGestureEvent;

namespace quarnel {

class CanvasTouchDetector;
class MapTransformController;

// The world map with its node markers: the outline on a sea-coloured background
// under a pan-and-zoom transform (drag to pan, wheel or pinch to zoom around the
// pointer), and above it the marker layer. Tapping a marker runs the point action
// with the node's identifier, or the group action with its members' identifiers.
class QNMap : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInitialScale = 4.0;
    static constexpr double kMaxScale = 16.0;

    QNMap(QList<MapNode> nodes, MapPointAction onPoint = {}, MapGroupAction onGroup = {},
          QWidget* parent = nullptr);
    ~QNMap() override;

    void setNodes(QList<MapNode> nodes);

    const MapAttributes& attributes() const;
    MapTransformController* transformController() const { return transform_; }
    QNMapMarker* markerLayer() const { return markers_; }

    // Sets the transform, kept within the zoom and pan limits.
    void setTransform(const QTransform& transform);
    QTransform transform() const;
    double scale() const;
    // Zooms by `factor` keeping the map point under `anchor` (view pixels) in place.
    void zoomAt(const QPointF& anchor, double factor);
    // The smallest scale: the whole map fits in the view (never above the initial 4).
    double minScale() const;

    // How many times the outline was painted (not merely moved).
    int outlinePaintCount() const { return outlinePaints_; }

    QSize sizeHint() const override { return {820, 650}; }

signals:
    void pointTapped(const QVariant& identifier);
    void groupTapped(const QVariantList& identifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QTransform clamped(const QTransform& transform) const;
    double wantedCacheScale() const;
    void renderOutline(double cacheScale);
    // Past the whole-map picture's resolution: the visible part with a margin.
    bool detailNeeded() const;
    bool detailCoversView() const;
    void renderDetail();
    void refine();
    void tapAt(const QPointF& position, const QPointF& globalPosition);
    bool handleGesture(QGestureEvent* event);

    MapTransformController* transform_;
    QNMapMarker* markers_;
    CanvasTouchDetector* outlineTaps_;
    SimpleMapPainter outlinePainter_;
    QPixmap outline_;
    double outlineScale_ = 0.0;  // nominal-to-pixmap scale of the cached outline
    QPixmap detail_;
    QRectF detailArea_;          // nominal map area that detail_ covers
    double detailScale_ = 0.0;
    QTimer refineOutline_;       // re-renders the outline once zooming or panning pauses
    int outlinePaints_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPosition_;
    QPointF lastPosition_;
};

}  // namespace quarnel
