#include "state/veiled_service_provider.h"

#include "client/rpc_client.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/global_provider.h"
#include "state/view_hooks.h"

#include <QTimer>

namespace quarnel {

VeiledServiceProvider::VeiledServiceProvider() {
    // Every route event ends with the table's changed().
    connect(&GlobalProvider::instance(), &GlobalProvider::changed, this, &VeiledServiceProvider::followRouteTable);
}

VeiledServiceProvider& VeiledServiceProvider::instance() {
    static VeiledServiceProvider provider;
    return provider;
}

QCoro::Task<void> VeiledServiceProvider::fetchData() {
    isReady = false;
    loadError.reset();
    Q_EMIT changed();
    try {
        QList<QuarnelTenantAccess> loaded = co_await RPCClient::instance().getUserVeiledServices();
        accesses = std::move(loaded);
        isReady = true;
    } catch (const QuarnelAPIException& e) {
        logger().e(std::string("Cannot load service accesses: ") + e.what());
        loadError = e.message();
    } catch (const QuarnelSDKException& e) {
        logger().e(std::string("Cannot load service accesses: ") + e.what());
        loadError = e.message();
    } catch (const std::exception& e) {
        // A malformed answer among them: the screen offers to try again rather
        // than waiting for a list that will not come.
        logger().e(std::string("Cannot load service accesses: ") + e.what());
        loadError = t().error.unknown_error_please_try_again;
    }
    Q_EMIT changed();
}

UserRouteStatus VeiledServiceProvider::tunnelStatus(const QString& accessId) const {
    const auto routes = GlobalProvider::instance().getServiceRoutes();
    const auto found = routes.constFind(accessId);
    const UserRouteStatus table = found == routes.constEnd() ? UserRouteStatus::ROUTE_INACTIVE : found->status;
    const auto op = operations_.constFind(accessId);
    if (op == operations_.constEnd() || shown(op->kind, table)) return table;
    return op->kind == TunnelOperation::connecting ? UserRouteStatus::PENDING_START : UserRouteStatus::PENDING_STOP;
}

QCoro::Task<void> VeiledServiceProvider::connectOrDisconnect(ViewContext* context, QuarnelTenantAccess access) {
    // Until the table shows the first press's effect, a second would decide
    // from stale state and start the tunnel twice.
    if (isBusy(access.id)) co_return;
    const auto routes = GlobalProvider::instance().getServiceRoutes();
    const auto found = routes.constFind(access.id);
    const bool idle = found == routes.constEnd() || found->status == UserRouteStatus::ROUTE_INACTIVE;
    const QString id = access.id;
    if (idle) {
        const quint64 token = beginOperation(id, TunnelOperation::connecting);
        bool started = false;
        try {
            co_await RPCClient::instance().startTunnelRoute(access);
            started = true;
        } catch (const QuarnelSDKException& e) {
            if (context) context->showAlert(t().error.error_message(e.message()));
        } catch (const std::exception& e) {
            logger().e(std::string("Tunnel start failed: ") + e.what());
            if (context) context->showAlert(t().error.unknown_error_please_try_again);
        }
        if (started)
            settleOperation(id, token);
        else
            endOperation(id, token);
    } else {
        const qint64 routeId = found->id;
        const quint64 token = beginOperation(id, TunnelOperation::disconnecting);
        try {
            co_await RPCClient::instance().stopRoute(routeId);
        } catch (...) {
            endOperation(id, token);
            throw;
        }
        settleOperation(id, token);
    }
    Q_EMIT changed();
}

bool VeiledServiceProvider::shown(TunnelOperation kind, UserRouteStatus table) {
    if (kind == TunnelOperation::connecting) return table != UserRouteStatus::ROUTE_INACTIVE;
    return table == UserRouteStatus::ROUTE_INACTIVE || table == UserRouteStatus::PENDING_STOP;
}

quint64 VeiledServiceProvider::beginOperation(const QString& accessId, TunnelOperation kind) {
    const quint64 token = ++nextToken_;
    operations_.insert(accessId, Operation{kind, token, false});
    Q_EMIT changed();
    return token;
}

void VeiledServiceProvider::settleOperation(const QString& accessId, quint64 token) {
    auto op = operations_.find(accessId);
    if (op == operations_.end() || op->token != token) return;
    op->answered = true;
    // The table learns of the change from the route event, one request later.
    followRouteTable();
    if (!isBusy(accessId)) return;
    QTimer::singleShot(kSettleLimitMs, this, [this, accessId, token] {
        const auto late = operations_.constFind(accessId);
        if (late == operations_.constEnd() || late->token != token) return;
        logger().d("no route event followed the tunnel request; showing the route table as it is");
        endOperation(accessId, token);
    });
}

void VeiledServiceProvider::endOperation(const QString& accessId, quint64 token) {
    const auto op = operations_.constFind(accessId);
    if (op == operations_.constEnd() || op->token != token) return;
    operations_.erase(op);
    Q_EMIT changed();
}

void VeiledServiceProvider::followRouteTable() {
    if (operations_.isEmpty()) return;
    const auto routes = GlobalProvider::instance().getServiceRoutes();
    bool ended = false;
    for (auto op = operations_.begin(); op != operations_.end();) {
        const auto found = routes.constFind(op.key());
        const UserRouteStatus table = found == routes.constEnd() ? UserRouteStatus::ROUTE_INACTIVE : found->status;
        if (op->answered && shown(op->kind, table)) {
            op = operations_.erase(op);
            ended = true;
        } else {
            ++op;
        }
    }
    if (ended) Q_EMIT changed();
}

void VeiledServiceProvider::clearReadyState() {
    isReady = false;
    loadError.reset();
    Q_EMIT changed();
}

void VeiledServiceProvider::reset() {
    isReady = false;
    loadError.reset();
    accesses.clear();
    // A press cut off by a lost link never answers; its late end is ignored
    // because the token is gone with it.
    operations_.clear();
}

}  // namespace quarnel
