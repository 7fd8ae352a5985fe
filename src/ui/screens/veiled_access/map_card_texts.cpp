/*
 * Turns nodes, the route constraint and an optional current route into the strings of a map card.
 * mapCardTexts picks the shape by the number of nodes: an empty card, the details of one node, or
 * a group with a short line per member. For both filled shapes it asks nodeRoles which positions a
 * node holds. Nothing is kept between calls, so a card built before a language change keeps its
 * old wording until it is built again.
 */
#include "ui/screens/veiled_access/map_card_texts.h"

#include "i18n/locale_settings.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

namespace quarnel {

namespace {

QString rolesText(const QList<NodeRole>& roles) {
    QStringList labels;
    for (NodeRole role : roles) labels << nodeRoleLabel(role);
    return labels.join(QStringLiteral(", "));
}

QString onlineText(bool online) {
    const auto& tr = t().veiled_access.node_map;
    return online ? tr.online : tr.offline;
}

}  // namespace

QList<NodeRole> nodeRoles(const QString& address, const QuarnelRouteConstraint& constraint,
                          const std::optional<QuarnelRoute>& route) {
    // A role is added once even when the constraint and the route both name the address. A node
    // chosen as pu1 that the current route uses as far gets both roles; without a route only the
    // choices count.
    QList<NodeRole> roles;
    for (NodeRole role : kNodeRoles) {
        const auto& chosen = constraintAt(constraint, role).ip;
        const bool inRoute = route && addressAt(*route, role) == address;
        if ((chosen && *chosen == address) || inRoute) roles << role;
    }
    return roles;
}

QList<QuarnelNode> nodesWithIds(const QList<QuarnelNode>& nodes, const QVariantList& ids) {
    QList<QuarnelNode> found;
    for (const QVariant& id : ids) {
        const QString wanted = id.toString();
        // The first node with the identifier wins, and an identifier listed twice adds its node
        // twice.
        for (const QuarnelNode& node : nodes) {
            if (node.id == wanted) {
                found << node;
                break;
            }
        }
    }
    return found;
}

QString MapCardTexts::description() const {
    QStringList parts{heading};
    for (const MapCardLine& line : lines) parts << line.text;
    return parts.join(QStringLiteral("\n"));
}

MapCardTexts mapCardTexts(const QList<QuarnelNode>& nodes, const QuarnelRouteConstraint& constraint,
                          const std::optional<QuarnelRoute>& route) {
    const auto& tr = t().veiled_access.node_map;
    MapCardTexts card;
    if (nodes.isEmpty()) return card;
    if (nodes.size() == 1) {
        const QuarnelNode& node = nodes.constFirst();
        const QList<NodeRole> roles = nodeRoles(node.address, constraint, route);
        card.heading = node.country;
        card.accessibleName = tr.node_details;
        // Only the status line carries a value for the dot; nullopt leaves the other two without
        // one.
        card.lines = {{tr.address_address(node.address), std::nullopt},
                      {roles.isEmpty() ? tr.no_role_in_the_route : tr.role_in_the_route_roles(rolesText(roles)),
                       std::nullopt},
                      {onlineText(node.active), node.active}};
        return card;
    }
    card.group = true;
    card.heading = tr.count_nodes(QString::number(nodes.size()));
    card.accessibleName = card.heading;
    // Each member in short: "address (country) · roles · status", as the node
    // selection lists write a node.
    for (const QuarnelNode& node : nodes) {
        QStringList parts{nodeEntryText(node)};
        const QList<NodeRole> roles = nodeRoles(node.address, constraint, route);
        // A member without a role drops this part, so no empty piece stands between two
        // separators.
        if (!roles.isEmpty()) parts << rolesText(roles);
        parts << onlineText(node.active);
        card.lines << MapCardLine{parts.join(QStringLiteral(" · ")), node.active};
    }
    return card;
}

}  // namespace quarnel
