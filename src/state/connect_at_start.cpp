/*
 * Decides once, at the first booted signal, whether to start a route, and reports the result
 * through its signals. The booted handler runs connectNow as a detached coroutine, which waits for
 * the route table before it looks at sign-in and the current route status. The object may go away
 * during those waits, so the handler checks for that before it emits.
 */
#include "state/connect_at_start.h"

#include "runtime/logger.h"

#include <QPointer>
#include "state/app_state.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"

namespace quarnel {

ConnectAtStart::ConnectAtStart(AppState& state, QObject* parent) : QObject(parent), state_(state) {
    connect(&state_.application(), &QuarnelApplication::booted, this, [this] {
        if (done_) return;
        // Set before the coroutine runs, so a second booted signal starts nothing even while the
        // first decision still waits.
        done_ = true;
        // The object is passed as a parameter because the coroutine outlives the temporary lambda,
        // whose captures would be gone after the first suspension.
        detach(
            [](ConnectAtStart* self) -> QCoro::Task<void> {
                QPointer<ConnectAtStart> guard(self);
                const std::optional<RouteOutcome> outcome = co_await self->connectNow();
                if (!guard) co_return;
                if (outcome && outcome->kind != RouteOutcome::Kind::sent) Q_EMIT guard->startFailed(*outcome);
                Q_EMIT guard->finished(outcome && outcome->kind == RouteOutcome::Kind::sent);
            }(this),
            "connect at start");
    });
}

bool ConnectAtStart::shouldConnect(bool wanted, bool signedIn, UserRouteStatus status) {
    return wanted && signedIn && status == UserRouteStatus::ROUTE_INACTIVE;
}

QCoro::Task<std::optional<RouteOutcome>> ConnectAtStart::connectNow() {
    if (!QuarnelPreferences::getConnectAtStart()) co_return std::nullopt;
    // The decision needs the routes the service already runs: one started by
    // an earlier run must not get a second beside it.
    const bool tableReady = co_await state_.global().routeTableReady();
    if (!tableReady) {
        logger().w("Connecting at start: the route table could not be loaded; not connecting");
        co_return std::nullopt;
    }
    VeiledAccessProvider& access = state_.access();
    const bool signedIn = state_.auth().status == AuthStatus::loggedIn;
    // The preference is read again because the wait for the table can include retries a second
    // apart, during which the user may have changed it.
    if (!shouldConnect(QuarnelPreferences::getConnectAtStart(), signedIn, access.status())) co_return std::nullopt;
    access.useAutomaticRoute();
    logger().i("Connecting at start");
    const RouteOutcome outcome = co_await access.connectOrDisconnect();
    co_return outcome;
}

}  // namespace quarnel

#include "moc_connect_at_start.cpp"
