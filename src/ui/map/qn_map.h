#pragma once

#include "ui/map/map_marker.h"
#include "ui/map/outline_picture.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>

class QGestureEvent;
class QLabel;
class QPainter;

namespace quarnel {

class MapTransformController;

// The world map with its node markers: the outline on a sea-coloured background
// under a pan-and-zoom transform (drag to pan, wheel or pinch to zoom around the
// pointer), and above it the marker layer. Tapping a marker runs the point action
// with the node's identifier, or the group action with its members' identifiers.
//
// From the keyboard: the arrows pan by a step of the view, "+" ("=") and "-"
// zoom around the view's centre by one wheel notch, Home shows the whole map,
// Page Down and Page Up move the focus from marker to marker (west to east),
// starting at the marker nearest the view's centre and panning only as far as
// the marker needs, and Enter activates the focused one as a tap would. Tab
// leaves the map. A keyboard focus shows the accessible description (the
// keys' help) over the map's foot until a key is used.
class QNMap : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInitialScale = 4.0;
    static constexpr double kMaxScale = 16.0;
    // One arrow key pans by this share of the view.
    static constexpr double kPanStep = 1.0 / 8;
    // One wheel notch, and one "+"/"-" key: 2^(1/4).
    static double notchFactor();

    // The screen-reader text of a marker from its nodes' identifiers.
    using MarkerDescriber = std::function<QString(const QVariantList& identifiers)>;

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
    // Moves the map by (dx, dy) view pixels, within the pan limits.
    void panBy(double dx, double dy);
    // The whole map at the smallest scale, centred.
    void showWholeMap();

    // The node whose marker has the keyboard focus (invalid when none), and
    // that marker's nodes and box (view pixels; empty when none).
    QVariant focusedNode() const;
    QVariantList focusedMarker() const;
    QRectF focusedMarkerBox() const;
    // Moves the focus `steps` markers on in west-to-east order, wrapping; the
    // first step from no focus goes to the first (or last) marker. Pans a
    // marker outside the view into it.
    void moveMarkerFocus(int steps);
    // Runs the focused marker's action as a tap would; false when none is focused.
    bool activateFocusedMarker();

    // The accessible name while no marker is focused; with one, the name is the
    // marker's description, so that a screen reader reads it out.
    void setMapName(const QString& name);
    void setMarkerDescriber(MarkerDescriber describer);

    // How many times the outline was painted for the view (not merely moved).
    int outlinePaintCount() const { return outlinePaints_; }
    // The outline pictures held now: the view's and the stand-in for areas it
    // does not cover yet. Both are dropped while the map is hidden.
    const OutlinePicture& viewPicture() const { return view_; }
    const OutlinePicture& overviewPicture() const { return overview_; }

    QSize sizeHint() const override { return {820, 650}; }

signals:
    void pointTapped(const QVariant& identifier);
    void groupTapped(const QVariantList& identifiers);
    // A marker was tapped or activated with Enter: its nodes, and the area it
    // paints (disc and label) in view pixels, so that the host can show
    // something beside it without hiding it.
    void markerActivated(const QVariantList& identifiers, const QRectF& area, bool byKeyboard);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QTransform clamped(const QTransform& transform) const;
    double deviceScale() const;
    QRectF mapArea() const;
    QRectF visibleArea() const;
    // The visible part with a margin, so that short pans only move the picture.
    QRectF wantedArea() const;
    bool viewCovers(const QRectF& area) const;
    // Draws the view's picture on a worker; at most one drawing runs at a time.
    void renderInBackground();
    void takeRendered();
    void scheduleRender();
    // The stand-in for parts the view's picture does not cover while it is
    // being drawn (a zoom out, a fast pan).
    double overviewScale() const;
    void startOverview();
    // Unpacks a packed picture first.
    void drawPicture(QPainter& painter, OutlinePicture& picture);
    void packPictures();
    void takePacked();
    void tapAt(const QPointF& position, const QPointF& globalPosition);
    void activate(const MapPointDisplay& marker, bool byKeyboard);
    void focusNode(const QVariant& identifier);
    void bringIntoView(const QVariant& identifier);
    void describeFocus();
    void showFocus(bool keyboard);
    // The keys' help (the accessible description) over the map's foot, from a
    // keyboard focus until the first key that does something.
    void showKeyHint(bool shown);
    bool handleGesture(QGestureEvent* event);

    MapTransformController* transform_;
    QNMapMarker* markers_;
    OutlinePicture view_;
    OutlinePicture overview_;    // the whole map at the fitting scale
    QFutureWatcher<OutlinePicture> rendering_;
    // Pictures packed on the drawing thread, with the pictures they came from.
    struct Packed {
        qint64 viewKey = 0;
        qint64 overviewKey = 0;
        OutlinePicture view;
        OutlinePicture overview;
    };
    QFutureWatcher<Packed> packing_;
    bool overviewRendering_ = false;
    QTimer refineOutline_;       // re-renders the outline once zooming pauses
    QTimer packWhenStill_;       // packs the pictures once the map stops changing
    int outlinePaints_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPosition_;
    QPointF lastPosition_;
    // The focus indication shows once the focus came or was used by keyboard.
    bool keyboardFocus_ = false;
    QString mapName_;
    MarkerDescriber describer_;
    QLabel* keyHint_;
};

}  // namespace quarnel
