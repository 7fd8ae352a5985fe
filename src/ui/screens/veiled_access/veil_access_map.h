#pragma once

#include "ui/map/map_node.h"

#include <QWidget>

namespace quarnel {

class QNMap;
class VeiledAccessProvider;

// Every known node on the world map, labelled with the route role it holds;
// the points follow the state.
class VeilAccessMap : public QWidget {
    Q_OBJECT
public:
    explicit VeilAccessMap(QWidget* parent = nullptr);

    QNMap* map() const { return map_; }

    // One point per known node, in the provider's order.
    static QList<MapNode> mapNodes(const VeiledAccessProvider& provider);

public Q_SLOTS:
    // Follows the provider's nodes and roles, keeping the view's pan and zoom.
    void refresh();

private:
    QNMap* map_;
};

}  // namespace quarnel
