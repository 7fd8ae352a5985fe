#include "state/veiled_access_provider.h"

#include "client/rpc_client.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "i18n/locale_settings.h"
#include "records/quarnel_node_pool.h"
#include "runtime/logger.h"
#include "state/global_provider.h"
#include "state/quarnel_preferences.h"
#include "state/view_hooks.h"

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

const QuarnelNodeConstraint& constraintAt(const QuarnelRouteConstraint& c, NodeRole role) {
    return constraintAt(const_cast<QuarnelRouteConstraint&>(c), role);
}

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

VeiledAccessProvider::VeiledAccessProvider() {
    for (NodeRole role : kNodeRoles) {
        nodePools.insert(role, {});
        countryPools.insert(role, {});
    }
}

VeiledAccessProvider& VeiledAccessProvider::instance() {
    static VeiledAccessProvider provider;
    return provider;
}

QCoro::Task<void> VeiledAccessProvider::fetchData() {
    RPCClient& client = RPCClient::instance();
    // All three queries are in flight before the first is awaited.
    auto puTask = client.getListQnodes();
    auto masterTask = client.getListMaster();
    auto farTask = client.getListFar();
    const QList<QuarnelNode> pu = co_await std::move(puTask);
    const QList<QuarnelNode> master = co_await std::move(masterTask);
    const QList<QuarnelNode> far = co_await std::move(farTask);

    const QuarnelNodePool pool = QuarnelNodePool::getPoolFromRPC({pu, master, far});
    nodePools[NodeRole::pu1] = pool.puNodes;
    nodePools[NodeRole::pu2] = pool.puNodes;
    nodePools[NodeRole::slave] = pool.puNodes;
    nodePools[NodeRole::master] = pool.masterNodes;
    nodePools[NodeRole::far] = pool.farNodes;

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

    if (status() == UserRouteStatus::ROUTE_INACTIVE) routeConstraint = QuarnelRouteConstraint{};
    isReady = true;
    Q_EMIT changed();
}

UserRouteStatus VeiledAccessProvider::routeStatus() const {
    const auto route = GlobalProvider::instance().getPrivacyRoute();
    return route ? route->status : UserRouteStatus::ROUTE_INACTIVE;
}

UserRouteStatus VeiledAccessProvider::status() const {
    const UserRouteStatus table = routeStatus();
    switch (operation) {
    case RouteOperation::connecting:
        return table == UserRouteStatus::ROUTE_INACTIVE ? UserRouteStatus::PENDING_START : table;
    case RouteOperation::disconnecting:
        if (table == UserRouteStatus::ROUTE_INACTIVE || table == UserRouteStatus::PENDING_STOP) return table;
        return UserRouteStatus::PENDING_STOP;
    case RouteOperation::none: break;
    }
    return table;
}

QCoro::Task<void> VeiledAccessProvider::connectOrDisconnect(ViewContext* context) {
    // The screen, the tray and the command line all come here: while one
    // press is in flight, the route table is not yet a basis for deciding,
    // and a second start would be refused by the service.
    if (isBusy()) co_return;
    RPCClient& client = RPCClient::instance();
    if (status() == UserRouteStatus::ROUTE_INACTIVE) {
        if (routeConstraint.hasDuplicatedNodes()) {
            if (context) context->showAlert(t().error.error_you_have_duplicated_nodes);
            co_return;
        }
        beginOperation(RouteOperation::connecting);
        const quint64 token = operationToken_;
        bool started = false;
        try {
            co_await client.setConnectionSettings(QuarnelSDKConnSettings{autoReconnect, killSwitch});
            try {
                const RouteStartResponse answer = co_await client.startPrivacyRoute(routeConstraint);
                logger().d("routeInfo = " + std::to_string(answer.routeId));
                started = true;
            } catch (const QuarnelSDKException& e) {
                if (context) context->showAlert(t().error.error_message(e.message()));
            } catch (const QuarnelAPIException& e) {
                if (context) context->showAlert(t().error.error_message(e.message()));
            }
        } catch (...) {
            endOperation(token);
            throw;
        }
        if (started)
            settleOperation(token);
        else
            endOperation(token);
    } else {
        beginOperation(RouteOperation::disconnecting);
        const quint64 token = operationToken_;
        try {
            co_await client.stopAllRoutes();
        } catch (...) {
            endOperation(token);
            throw;
        }
        settleOperation(token);
    }
    Q_EMIT changed();
}

void VeiledAccessProvider::beginOperation(RouteOperation op) {
    ++operationToken_;
    operation = op;
    settling_ = false;
    Q_EMIT changed();
}

bool VeiledAccessProvider::operationShown() const {
    const UserRouteStatus table = routeStatus();
    switch (operation) {
    case RouteOperation::connecting: return table != UserRouteStatus::ROUTE_INACTIVE;
    case RouteOperation::disconnecting:
        return table == UserRouteStatus::ROUTE_INACTIVE || table == UserRouteStatus::PENDING_STOP;
    case RouteOperation::none: break;
    }
    return true;
}

void VeiledAccessProvider::settleOperation(quint64 token) {
    if (token != operationToken_) return;
    // The table learns of the change from the route event, one request later.
    if (operationShown()) {
        endOperation(token);
        return;
    }
    settling_ = true;
    QTimer::singleShot(kSettleLimitMs, this, [this, token] {
        if (token != operationToken_ || !isBusy()) return;
        logger().d("no route event followed the privacy route request; showing the route table as it is");
        endOperation(token);
    });
}

void VeiledAccessProvider::endOperation(quint64 token) {
    if (token != operationToken_ || !isBusy()) return;
    operation = RouteOperation::none;
    settling_ = false;
    Q_EMIT changed();
}

void VeiledAccessProvider::setNodeConstraint(NodeRole role, const QuarnelNodeConstraint& constraint) {
    constraintAt(routeConstraint, role) = constraint;
    Q_EMIT changed();
}

QuarnelNode VeiledAccessProvider::getNodeByIP(const QString& ip) const {
    for (const QuarnelNode& node : nodes)
        if (node.address == ip) return node;
    QuarnelNode empty = QuarnelNode::emptyNode();
    empty.address = ip;
    return empty;
}

std::optional<QString> VeiledAccessProvider::getConnectedNodeIP(NodeRole role) const {
    const auto route = GlobalProvider::instance().getPrivacyRoute();
    if (!route) return std::nullopt;
    return addressAt(*route, role);
}

std::optional<NodeRole> VeiledAccessProvider::getNodeRole(const QuarnelNode& node) const {
    const auto route = GlobalProvider::instance().getPrivacyRoute();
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

bool VeiledAccessProvider::screenBigEnoughForMap(const ViewContext* context) const {
    return context && context->viewWidth() > 800;
}

void VeiledAccessProvider::toggleMap(ViewContext* context) {
    if (!context) return;
    if (screenBigEnoughForMap(context))
        context->resizeWindow(600, 720);
    else
        context->resizeWindow(1200, 720);
}

void VeiledAccessProvider::setCanToggleMap(bool value) {
    canToggleMap = value;
    Q_EMIT changed();
}

void VeiledAccessProvider::onStatusChanged() {
    if (settling_ && operationShown()) {
        operation = RouteOperation::none;
        settling_ = false;
    }
    Q_EMIT changed();
}

void VeiledAccessProvider::clearReadyState() {
    autoReconnect = QuarnelPreferences::getAutoReconnect();
    killSwitch = QuarnelPreferences::getKillSwitch();
    customNodes = false;
    isReady = false;
    Q_EMIT changed();
}

void VeiledAccessProvider::reset() {
    // A press cut off by a lost link never answers.
    ++operationToken_;
    operation = RouteOperation::none;
    settling_ = false;
    isReady = false;
    customNodes = false;
    routeConstraint = QuarnelRouteConstraint{};
}

void VeiledAccessProvider::clearVeiledAccess() {
    reset();
    Q_EMIT changed();
}

}  // namespace quarnel
