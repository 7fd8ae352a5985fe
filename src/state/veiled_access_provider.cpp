/*
 * Loads the candidate nodes for the privacy route, holds the constraint being edited, and turns a
 * press into a start or a stop. What the user sees combines two sources: the route table in
 * GlobalProvider and the press in flight kept by pending_. Each table change passes through
 * followTable(), which compares the new status with the last one to notice a route that went down
 * unasked. When the link goes, noteLinkLost() has to run while the table still shows the route;
 * reset() then clears the session state but keeps that note until the table has loaded again.
 */
#include "state/veiled_access_provider.h"

#include "state/app_state.h"

#include "client/rpc_client.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "i18n/locale_settings.h"
#include "records/quarnel_node_pool.h"
#include "runtime/logger.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_preferences.h"

#include <QSet>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace quarnel {

QString nodeRoleLabel(NodeRole role) {
    switch (role) {
    case NodeRole::pu1: return QStringLiteral("Pu1");
    case NodeRole::pu2: return QStringLiteral("Pu2");
    case NodeRole::slave: return QStringLiteral("Slave");
    case NodeRole::master: return QStringLiteral("Master");
    case NodeRole::far: return QStringLiteral("Farnode");
    }
    return {};
}

// Slave is stored in ps2 and master in ps1, the reverse of the enum's order. Far leaves the switch
// and takes the final return, so every path yields a reference.
QuarnelNodeConstraint& constraintAt(QuarnelRouteConstraint& c, NodeRole role) {
    switch (role) {
    case NodeRole::pu1: return c.pu1;
    case NodeRole::pu2: return c.pu2;
    case NodeRole::slave: return c.ps2;
    case NodeRole::master: return c.ps1;
    case NodeRole::far: break;
    }
    return c.pr;
}

// The cast only allows the role mapping to be shared: the other overload picks a member and writes
// nothing, and the result is const again.
const QuarnelNodeConstraint& constraintAt(const QuarnelRouteConstraint& c, NodeRole role) {
    return constraintAt(const_cast<QuarnelRouteConstraint&>(c), role);
}

// Must keep the same role mapping as constraintAt(), because getNodeRole() compares the two for
// one role.
const std::optional<QString>& addressAt(const QuarnelRoute& r, NodeRole role) {
    switch (role) {
    case NodeRole::pu1: return r.pu1;
    case NodeRole::pu2: return r.pu2;
    case NodeRole::slave: return r.ps2;
    case NodeRole::master: return r.ps1;
    case NodeRole::far: break;
    }
    return r.pr;
}

VeiledAccessProvider::VeiledAccessProvider(AppState& state)
    : state_(state), pending_([this](const QString&) { return routeStatus(); }) {
    for (NodeRole role : kNodeRoles) {
        nodePools.insert(role, {});
        countryPools.insert(role, {});
    }
    connect(&pending_, &PendingRouteOperations::changed, this, &VeiledAccessProvider::changed);
    // The privacy route's status is the route table's.
    connect(&state_.global(), &GlobalProvider::changed, this, [this] {
        // Runs before the pending operations follow the table, because it reads operation() to
        // tell a stop the user asked for from a loss.
        followTable();
        pending_.followTable();
        Q_EMIT changed();
    });
}

namespace {
// A route the user has: not one on its way up or down.
bool isUp(UserRouteStatus status) {
    // Pending states are left out, so a start that fails, going from PENDING_START to
    // ROUTE_INACTIVE, is not taken for a loss.
    return status == UserRouteStatus::ROUTE_ACTIVE || status == UserRouteStatus::RECONNECTING ||
           status == UserRouteStatus::RECONNECTING_WITH_KILLSW;
}
}  // namespace

void VeiledAccessProvider::followTable() {
    GlobalProvider& global = state_.global();
    const UserRouteStatus now = routeStatus();
    // Gone without a Disconnect of this client, while signed in and not
    // closing (a sign-out or a close stops the routes itself).
    if (isUp(lastTableStatus_) && now == UserRouteStatus::ROUTE_INACTIVE &&
        operation() != RouteOperation::disconnecting && !global.closingGate().isClosed() &&
        state_.auth().status == AuthStatus::loggedIn)
        routeLoss_ = RouteLoss::routeLost;
    // Stored on each change, so one loss is noted once: ROUTE_ACTIVE then ROUTE_INACTIVE sets
    // routeLoss_, and a further ROUTE_INACTIVE does nothing.
    lastTableStatus_ = now;
    // Until the table has loaded, an inactive status says nothing about the route, so the note
    // waits. Example: noteLinkLost(true) with an active route, then a loaded table without it,
    // gives serviceRestarted; if the route is up again, the note is dropped silently.
    if (lossIfGone_ && global.routeTableLoaded()) {
        if (!isUp(now)) routeLoss_ = *lossIfGone_;
        lossIfGone_.reset();
    }
}

// With no route up this changes nothing, so a second call during repeated reboots, when the table
// is already empty, does not erase the first note.
void VeiledAccessProvider::noteLinkLost(bool serviceRestart) {
    if (isUp(routeStatus())) lossIfGone_ = serviceRestart ? RouteLoss::serviceRestarted : RouteLoss::linkLost;
}

// A query that throws ends the coroutine at its co_await, before a member is touched, so the
// earlier pools and isReady stay as they were.
QCoro::Task<void> VeiledAccessProvider::fetchData() {
    RPCClient& client = state_.client();
    // All three queries are in flight before the first is awaited.
    auto puTask = client.getListQnodes();
    auto masterTask = client.getListMaster();
    auto farTask = client.getListFar();
    const QList<QuarnelNode> pu = co_await std::move(puTask);
    const QList<QuarnelNode> master = co_await std::move(masterTask);
    const QList<QuarnelNode> far = co_await std::move(farTask);

    const QuarnelNodePool pool = QuarnelNodePool::getPoolFromRPC({pu, master, far});
    // Pu1, pu2 and slave draw on the same list, so one node can be picked for several positions;
    // connectOrDisconnect() turns such a constraint away.
    nodePools[NodeRole::pu1] = pool.puNodes;
    nodePools[NodeRole::pu2] = pool.puNodes;
    nodePools[NodeRole::slave] = pool.puNodes;
    nodePools[NodeRole::master] = pool.masterNodes;
    nodePools[NodeRole::far] = pool.farNodes;

    // The flat list holds each address once. The first occurrence wins, in the order pu, master,
    // far.
    nodes.clear();
    QSet<QString> seen;
    for (const auto* list : {&pool.puNodes, &pool.masterNodes, &pool.farNodes})
        for (const QuarnelNode& node : *list)
            if (!seen.contains(node.address)) {
                seen.insert(node.address);
                nodes.append(node);
            }

    for (NodeRole role : {NodeRole::pu1, NodeRole::pu2, NodeRole::master, NodeRole::slave, NodeRole::far}) {
        QStringList countries;
        for (const QuarnelNode& node : nodePools[role])
            if (!countries.contains(node.country)) countries.append(node.country);
        countryPools[role] = countries;
    }

    // status() counts a press in flight, so refetching while a route is starting or up keeps the
    // user's choice of nodes.
    if (status() == UserRouteStatus::ROUTE_INACTIVE) routeConstraint = QuarnelRouteConstraint{};
    isReady = true;
    Q_EMIT changed();
}

UserRouteStatus VeiledAccessProvider::routeStatus() const {
    const auto route = state_.global().getPrivacyRoute();
    return route ? route->status : UserRouteStatus::ROUTE_INACTIVE;
}

UserRouteStatus VeiledAccessProvider::status() const { return pending_.shownStatus(kPrivacyKey); }

QCoro::Task<RouteOutcome> VeiledAccessProvider::connectOrDisconnect() {
    using Kind = RouteOutcome::Kind;
    // The screen, the tray and the command line all come here: while one
    // press is in flight, the route table is not yet a basis for deciding,
    // and a second start would be refused by the service.
    if (isBusy()) co_return RouteOutcome{Kind::ignored, {}};
    RPCClient& client = state_.client();
    RouteOutcome outcome;
    if (status() == UserRouteStatus::ROUTE_INACTIVE) {
        if (routeConstraint.hasDuplicatedNodes()) co_return RouteOutcome{Kind::duplicatedNodes, {}};
        ClosingGate& gate = state_.global().closingGate();
        if (gate.isClosed()) co_return RouteOutcome{Kind::closing, {}};
        // Registered before the first co_await, so a press arriving while this one is suspended
        // finds isBusy() true.
        const quint64 token = pending_.begin(kPrivacyKey, RouteOperation::connecting);
        try {
            // Answered before the start goes out; if it throws, no start is sent.
            co_await client.setConnectionSettings(QuarnelSDKConnSettings{autoReconnect, killSwitch});
            // The application may have begun to close meanwhile.
            auto pass = gate.enter();
            // The gate is asked again because it may have closed during the await above. The pass
            // lives to the end of this block, so it is held until the start has been answered.
            if (!pass) {
                logger().i("Closing: the privacy route is not started");
                outcome = RouteOutcome{Kind::closing, {}};
            } else {
                const RouteStartResponse answer = co_await client.startPrivacyRoute(routeConstraint);
                logger().d("routeInfo = " + std::to_string(answer.routeId));
            }
        } catch (const QuarnelSDKException& e) {
            outcome = RouteOutcome{Kind::refused, e.message()};
        } catch (const QuarnelAPIException& e) {
            outcome = RouteOutcome{Kind::refused, e.message()};
        } catch (const std::exception& e) {
            logger().e(std::string("Privacy route start failed: ") + e.what());
            outcome = RouteOutcome{Kind::failed, QString::fromUtf8(e.what())};
        }
        // The kind begins as sent and is changed only by a closed gate or a catch, so it also
        // tells whether the start was taken.
        if (outcome.kind == Kind::sent)
            pending_.answered(kPrivacyKey, token);
        else
            pending_.failed(kPrivacyKey, token);
    } else {
        // Reached for any status but ROUTE_INACTIVE, so a press while the route is reconnecting
        // stops it too.
        const quint64 token = pending_.begin(kPrivacyKey, RouteOperation::disconnecting);
        try {
            co_await client.stopAllRoutes();
            pending_.answered(kPrivacyKey, token);
        } catch (const std::exception& e) {
            logger().e(std::string("Stopping the routes failed: ") + e.what());
            outcome = RouteOutcome{Kind::failed, QString::fromUtf8(e.what())};
            pending_.failed(kPrivacyKey, token);
        }
    }
    Q_EMIT changed();
    co_return outcome;
}

void VeiledAccessProvider::setNodeConstraint(NodeRole role, const QuarnelNodeConstraint& constraint) {
    constraintAt(routeConstraint, role) = constraint;
    Q_EMIT changed();
}

// An unknown address yields a placeholder node carrying that address, so callers always get
// something to show.
QuarnelNode VeiledAccessProvider::getNodeByIP(const QString& ip) const {
    for (const QuarnelNode& node : nodes)
        if (node.address == ip) return node;
    QuarnelNode empty = QuarnelNode::emptyNode();
    empty.address = ip;
    return empty;
}

// Empty both when there is no privacy route and when the route has no address for this role.
std::optional<QString> VeiledAccessProvider::getConnectedNodeIP(NodeRole role) const {
    const auto route = state_.global().getPrivacyRoute();
    if (!route) return std::nullopt;
    return addressAt(*route, role);
}

// For each role the edited constraint is compared first, then the live route, and the first match
// wins. A node chosen for pu2 but in use as pu1 is therefore reported as pu1.
std::optional<NodeRole> VeiledAccessProvider::getNodeRole(const QuarnelNode& node) const {
    const auto route = state_.global().getPrivacyRoute();
    for (NodeRole role : {NodeRole::pu1, NodeRole::pu2, NodeRole::master, NodeRole::slave, NodeRole::far}) {
        const auto& chosen = constraintAt(routeConstraint, role).ip;
        if (chosen && *chosen == node.address) return role;
        if (route) {
            const auto& used = addressAt(*route, role);
            if (used && *used == node.address) return role;
        }
    }
    return std::nullopt;
}

void VeiledAccessProvider::toggleCustomNodes() {
    customNodes = !customNodes;
    Q_EMIT changed();
}

void VeiledAccessProvider::setAutoRetry(bool value) {
    autoReconnect = value;
    // The kill switch goes off with auto-retry, in memory and in the store, so turning auto-retry
    // on again does not bring it back.
    if (!value) {
        killSwitch = false;
        QuarnelPreferences::setKillSwitch(false);
    }
    QuarnelPreferences::setAutoReconnect(value);
    Q_EMIT changed();
}

void VeiledAccessProvider::setKillSwitch(bool value) {
    killSwitch = value;
    QuarnelPreferences::setKillSwitch(value);
    Q_EMIT changed();
}

void VeiledAccessProvider::setCanToggleMap(bool value) {
    canToggleMap = value;
    Q_EMIT changed();
}

void VeiledAccessProvider::useAutomaticRoute() {
    routeConstraint = QuarnelRouteConstraint{};
    autoReconnect = QuarnelPreferences::getAutoReconnect();
    // Only the value in memory is held down by auto-retry; the stored kill switch is left as it
    // is.
    killSwitch = autoReconnect && QuarnelPreferences::getKillSwitch();
    Q_EMIT changed();
}

// Rereads both switches as stored and leaves the constraint, the pools and a press in flight
// alone.
void VeiledAccessProvider::clearReadyState() {
    autoReconnect = QuarnelPreferences::getAutoReconnect();
    killSwitch = QuarnelPreferences::getKillSwitch();
    customNodes = false;
    isReady = false;
    Q_EMIT changed();
}

// Keeps routeLoss_ and lossIfGone_, so a loss can still be reported after a reboot. The caller
// announces the change, as clearVeiledAccess() does.
void VeiledAccessProvider::reset() {
    // A press cut off by a lost link never answers.
    pending_.clear();
    // The table is emptied without a word: its next load is no loss.
    lastTableStatus_ = UserRouteStatus::ROUTE_INACTIVE;
    isReady = false;
    customNodes = false;
    routeConstraint = QuarnelRouteConstraint{};
}

void VeiledAccessProvider::clearVeiledAccess() {
    reset();
    // Signed out: nothing of the last session is told to the next one.
    routeLoss_ = RouteLoss::none;
    lossIfGone_.reset();
    Q_EMIT changed();
}

}  // namespace quarnel

#include "moc_veiled_access_provider.cpp"
