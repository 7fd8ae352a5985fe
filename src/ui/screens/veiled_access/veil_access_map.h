#pragma once

#include "ui/map/map_node.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace quarnel {

class AppState;

class MapNodeCard;
class QNMap;
class VeiledAccessProvider;

// Every known node on the world map, labelled with the route role it holds;
// the points follow the state. A tapped marker, or the focused one on Enter,
// shows a card beside it with its node's (or its group's) country, address,
// roles and status. Escape, a click anywhere else, a pan or a zoom closes it.
class VeilAccessMap : public QWidget {
    Q_OBJECT
public:
    explicit VeilAccessMap(AppState& state, QWidget* parent = nullptr);
    ~VeilAccessMap() override;

    QNMap* map() const { return map_; }
    // The card, while it is shown.
    MapNodeCard* card() const;

    // One point per known node, in the provider's order.
    static QList<MapNode> mapNodes(const VeiledAccessProvider& provider);

    // Puts the map, then the card, right after `before` in the tab chain.
    void orderTabsAfter(QWidget* before);

public Q_SLOTS:
    // Follows the provider's nodes and roles, keeping the view's pan and zoom.
    void refresh();
    void closeCard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showCard(const QVariantList& identifiers, const QRectF& marker, bool byKeyboard);
    void placeCard();
    void watchClicks(bool on);

    QNMap* map_;
    MapNodeCard* card_;
    QRectF cardMarker_;  // what the marker paints, in the map's pixels
    bool watchingClicks_ = false;
    AppState& state_;
};

}  // namespace quarnel
