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

// What a press of Connect or Disconnect is doing, from the press until the
// route table shows its effect (or it failed).
enum class RouteOperation { none, connecting, disconnecting };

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
    RouteOperation operation = RouteOperation::none;

    // A route answer that never shows in the table ends the operation after this.
    static constexpr int kSettleLimitMs = 10000;

    QCoro::Task<void> fetchData();
    // The privacy route's status as the user should see it: the route table's
    // (ROUTE_INACTIVE when there is no privacy route), except that a press in
    // flight shows at once as PENDING_START or PENDING_STOP.
    UserRouteStatus status() const;
    // The route table's status alone.
    UserRouteStatus routeStatus() const;
    // A press is in flight: further presses do nothing until it ends.
    bool isBusy() const { return operation != RouteOperation::none; }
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
    void beginOperation(RouteOperation operation);
    // The answer is in: the operation lasts until the table shows its effect.
    void settleOperation(quint64 token);
    void endOperation(quint64 token);
    bool operationShown() const;

    quint64 operationToken_ = 0;
    bool settling_ = false;
};

}  // namespace quarnel
