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

// Why the privacy route went down without the user asking for it.
enum class RouteLoss {
    none,
    serviceRestarted,  // a restart the user asked for closed it
    linkLost,          // it was up when the link to the service went, and is not after
    routeLost,         // the service lost it (and did not bring it back)
};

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

    // As the privacy screen is entered: every position automatic, the
    // switches as stored (the kill switch only with auto-retry).
    void useAutomaticRoute();
    void toggleCustomNodes();
    void setAutoRetry(bool value);
    void setKillSwitch(bool value);

    void setCanToggleMap(bool value);

    // A loss the privacy screen has not told the user of yet.
    RouteLoss routeLoss() const { return routeLoss_; }
    // The screen has told the user.
    void acknowledgeRouteLoss() { routeLoss_ = RouteLoss::none; }
    // The link to the service is going: a privacy route up now is looked for
    // again once the route table has loaded after the reboot. Kept across
    // reboots (a service that stays away is tried several times).
    void noteLinkLost(bool serviceRestart);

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

    // Follows the route table: notices a route that went down unasked.
    void followTable();

    RouteLoss routeLoss_ = RouteLoss::none;
    // The table's status at the last change, to tell a loss from a start that failed.
    UserRouteStatus lastTableStatus_ = UserRouteStatus::ROUTE_INACTIVE;
    // Set while a route that was up when the link went is still to be looked for.
    std::optional<RouteLoss> lossIfGone_;
};

}  // namespace quarnel
