#pragma once

#include "records/quarnel_node.h"
#include "records/quarnel_route.h"
#include "records/quarnel_route_constraint.h"
#include "state/veiled_access_provider.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace quarnel {

// What the map's node card and the focused marker's announcement say, free of
// widgets and of the shared state.

// The roles a node holds: every position whose chosen address or whose address
// in the current route is the node's, in route order (the map's label is the
// first of them in its own order).
QList<NodeRole> nodeRoles(const QString& address, const QuarnelRouteConstraint& constraint,
                          const std::optional<QuarnelRoute>& route);

// The known nodes with these identifiers, in the order of the identifiers;
// identifiers that no known node has are left out.
QList<QuarnelNode> nodesWithIds(const QList<QuarnelNode>& nodes, const QVariantList& ids);

// One line of the card. `online` is set on the lines that carry a status dot.
struct MapCardLine {
    QString text;
    std::optional<bool> online;

    bool operator==(const MapCardLine&) const = default;
};

struct MapCardTexts {
    QString heading;         // a node's country, or the number of nodes of a group
    QList<MapCardLine> lines;  // a node: address, role, status; a group: one line per member
    QString accessibleName;  // "Node details", or the number of nodes
    bool group = false;

    // Everything on the card in reading order, for screen readers.
    QString description() const;

    bool operator==(const MapCardTexts&) const = default;
};

// The card of one node (one entry) or of a group (several); no entry gives an
// empty card.
MapCardTexts mapCardTexts(const QList<QuarnelNode>& nodes, const QuarnelRouteConstraint& constraint,
                          const std::optional<QuarnelRoute>& route);

}  // namespace quarnel
