#pragma once

#include "records/quarnel_node.h"
#include "records/quarnel_route.h"
#include "records/quarnel_route_constraint.h"
#include "state/pending_route_operations.h"
#include "state/route_outcome.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

namespace quarnel {

class AppState;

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
    explicit VeiledAccessProvider(AppState& state);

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
    // The privacy route's status as the user should see it: the route table's
    // (ROUTE_INACTIVE when there is no privacy route), except that a press in
    // flight shows at once as PENDING_START or PENDING_STOP.
    UserRouteStatus status() const;
    // The route table's status alone.
    UserRouteStatus routeStatus() const;
    // What a press in flight is doing.
    RouteOperation operation() const { return pending_.operation(kPrivacyKey); }
    // A press is in flight: further presses do nothing until it ends.
    bool isBusy() const { return pending_.isBusy(kPrivacyKey); }
    // Connect when the route is inactive, else disconnect (every route).
    QCoro::Task<RouteOutcome> connectOrDisconnect();

    void setNodeConstraint(NodeRole role, const QuarnelNodeConstraint& constraint);
    QList<QuarnelNode> getNodePool(NodeRole role) const { return nodePools.value(role); }
    QStringList getCountryPool(NodeRole role) const { return countryPools.value(role); }
    QuarnelNode getNodeByIP(const QString& ip) const;
    std::optional<QString> getConnectedNodeIP(NodeRole role) const;
    std::optional<NodeRole> getNodeRole(const QuarnelNode& node) const;

    void toggleCustomNodes();
    void setAutoRetry(bool value);
    void setKillSwitch(bool value);

    void setCanToggleMap(bool value);

    void clearReadyState();
    void clearVeiledAccess();
    void reset();

Q_SIGNALS:
    void changed();

private:
    AppState& state_;

    // The privacy route's key among the pending operations.
    static inline const QString kPrivacyKey = QStringLiteral("privacy");
    PendingRouteOperations pending_;
};

}  // namespace quarnel
