/*
 * Loads the services the user may reach and starts or stops a tunnel to each. Presses are tracked
 * per access id, so one tunnel being busy does not block another. The shown status merges the
 * route table with the press in flight, and a change in either is passed on through changed().
 */
#include "state/veiled_service_provider.h"

#include "state/app_state.h"

#include "client/rpc_client.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/global_provider.h"


namespace quarnel {

VeiledServiceProvider::VeiledServiceProvider(AppState& state)
    : state_(state), pending_([this](const QString& accessId) { return tableStatus(accessId); }) {
    connect(&pending_, &PendingRouteOperations::changed, this, &VeiledServiceProvider::changed);
    // Tunnel status is the route table's.
    connect(&state_.global(), &GlobalProvider::changed, this, [this] {
        pending_.followTable();
        Q_EMIT changed();
    });
}

UserRouteStatus VeiledServiceProvider::tableStatus(const QString& accessId) const {
    const auto routes = state_.global().getServiceRoutes();
    const auto found = routes.constFind(accessId);
    // An access without an entry in the table counts as inactive.
    return found == routes.constEnd() ? UserRouteStatus::ROUTE_INACTIVE : found->status;
}

QCoro::Task<void> VeiledServiceProvider::fetchData() {
    // Announced before the request, so views can drop the old state while it runs. Afterwards
    // either isReady is true or loadError is set; on failure the previous accesses stay in place.
    isReady = false;
    loadError.reset();
    Q_EMIT changed();
    try {
        QList<QuarnelTenantAccess> loaded = co_await state_.client().getUserVeiledServices();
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
    return pending_.shownStatus(accessId);
}

// The access is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first co_await.
QCoro::Task<RouteOutcome> VeiledServiceProvider::connectOrDisconnect(QuarnelTenantAccess access) {
    using Kind = RouteOutcome::Kind;
    // Until the table shows the first press's effect, a second would decide
    // from stale state and start the tunnel twice.
    if (isBusy(access.id)) co_return RouteOutcome{Kind::ignored, {}};
    const auto routes = state_.global().getServiceRoutes();
    const auto found = routes.constFind(access.id);
    const bool idle = found == routes.constEnd() || found->status == UserRouteStatus::ROUTE_INACTIVE;
    const QString id = access.id;
    RouteOutcome outcome;
    if (idle) {
        // Taken before begin(), so a closed gate leaves no pending operation behind. The pass is
        // held to the end of this branch, past the answer to the start.
        auto pass = state_.global().closingGate().enter();
        if (!pass) {
            logger().i("Closing: the tunnel is not started");
            co_return RouteOutcome{Kind::closing, {}};
        }
        const quint64 token = pending_.begin(id, RouteOperation::connecting);
        try {
            co_await state_.client().startTunnelRoute(access);
        } catch (const QuarnelSDKException& e) {
            // Only this exception type is passed on as a refusal; others, QuarnelAPIException
            // included, end as unknownError.
            outcome = RouteOutcome{Kind::refused, e.message()};
        } catch (const std::exception& e) {
            logger().e(std::string("Tunnel start failed: ") + e.what());
            outcome = RouteOutcome{Kind::unknownError, QString::fromUtf8(e.what())};
        }
        if (outcome.kind == Kind::sent)
            pending_.answered(id, token);
        else
            pending_.failed(id, token);
    } else {
        // Stops just this tunnel by its table id, where the privacy route's disconnect stops every
        // route.
        const qint64 routeId = found->id;
        const quint64 token = pending_.begin(id, RouteOperation::disconnecting);
        try {
            co_await state_.client().stopRoute(routeId);
            pending_.answered(id, token);
        } catch (const std::exception& e) {
            logger().e(std::string("Tunnel stop failed: ") + e.what());
            outcome = RouteOutcome{Kind::failed, QString::fromUtf8(e.what())};
            pending_.failed(id, token);
        }
    }
    Q_EMIT changed();
    co_return outcome;
}

// Keeps the loaded accesses, which reset() drops.
void VeiledServiceProvider::clearReadyState() {
    isReady = false;
    loadError.reset();
    Q_EMIT changed();
}

// Emits no changed() itself, so the caller decides when views update.
void VeiledServiceProvider::reset() {
    isReady = false;
    loadError.reset();
    accesses.clear();
    // A press cut off by a lost link never answers; its late end is ignored
    // because the token is gone with it.
    pending_.clear();
}

}  // namespace quarnel

#include "moc_veiled_service_provider.cpp"
