#pragma once

#include "records/quarnel_node.h"
#include "records/quarnel_route.h"
#include "records/quarnel_route_constraint.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

namespace quarnel {

class ViewContext;

// The five positions of a privacy route.
enum class NodeRole { pu1, pu2, slave, master, far };

inline constexpr std::array<NodeRole, 5> kNodeRoles{NodeRole::pu1, NodeRole::pu2, NodeRole::slave, NodeRole::master,
                                                    NodeRole::far};

// "Pu1", "Pu2", "Slave", "Master", "Farnode".
QString nodeRoleLabel(NodeRole role);
// The role's position in a route constraint / route.
QuarnelNodeConstraint& constraintAt(QuarnelRouteConstraint& constraint, NodeRole role);
const QuarnelNodeConstraint& constraintAt(const QuarnelRouteConstraint& constraint, NodeRole role);
const std::optional<QString>& addressAt(const QuarnelRoute& route, NodeRole role);

// State behind the privacy access screen: candidate nodes per position, the
// constraint being edited, the two connection switches and screen flags.
class VeiledAccessProvider : public QObject {
    Q_OBJECT
public:
    static VeiledAccessProvider& instance();

    bool isReady = false;
    bool autoReconnect = false;
    bool killSwitch = false;
    bool customNodes = false;
    QuarnelRouteConstraint routeConstraint;
    QList<QuarnelNode> nodes;
    QMap<NodeRole, QList<QuarnelNode>> nodePools;
    QMap<NodeRole, QStringList> countryPools;
    bool canToggleMap = true;

    QCoro::Task<void> fetchData();
    // ROUTE_INACTIVE when there is no privacy route.
    UserRouteStatus status() const;
    QCoro::Task<void> connectOrDisconnect(ViewContext* context);

    void setNodeConstraint(NodeRole role, const QuarnelNodeConstraint& constraint);
    QList<QuarnelNode> getNodePool(NodeRole role) const { return nodePools.value(role); }
    QStringList getCountryPool(NodeRole role) const { return countryPools.value(role); }
    QuarnelNode getNodeByIP(const QString& ip) const;
    std::optional<QString> getConnectedNodeIP(NodeRole role) const;
    std::optional<NodeRole> getNodeRole(const QuarnelNode& node) const;

    void toggleCustomNodes();
    void setAutoRetry(bool value);
    void setKillSwitch(bool value);

    bool screenBigEnoughForMap(const ViewContext* context) const;
    void toggleMap(ViewContext* context);
    void setCanToggleMap(bool value);

    void onStatusChanged();
    void clearReadyState();
    void clearVeiledAccess();
    void reset();

Q_SIGNALS:
    void changed();

private:
    VeiledAccessProvider();
};

}  // namespace quarnel
