#include "state/connect_at_start.h"

#include "runtime/logger.h"

#include <QPointer>
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"

namespace quarnel {

ConnectAtStart::ConnectAtStart(std::unique_ptr<ViewContext> context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
    connect(&QuarnelApplication::instance(), &QuarnelApplication::booted, this, [this] {
        if (done_) return;
        done_ = true;
        detach(
            [](ConnectAtStart* self) -> QCoro::Task<void> {
                QPointer<ConnectAtStart> guard(self);
                const bool started = co_await self->connectNow();
                if (guard) Q_EMIT guard->finished(started);
            }(this),
            "connect at start");
    });
}

bool ConnectAtStart::shouldConnect(bool wanted, bool signedIn, UserRouteStatus status) {
    return wanted && signedIn && status == UserRouteStatus::ROUTE_INACTIVE;
}

QCoro::Task<bool> ConnectAtStart::connectNow() {
    VeiledAccessProvider& access = VeiledAccessProvider::instance();
    const bool signedIn = AuthProvider::instance().status == AuthStatus::loggedIn;
    if (!shouldConnect(QuarnelPreferences::getConnectAtStart(), signedIn, access.status())) co_return false;
    // As the privacy screen is entered: an automatic route with the stored switches.
    access.routeConstraint = QuarnelRouteConstraint{};
    access.autoReconnect = QuarnelPreferences::getAutoReconnect();
    access.killSwitch = access.autoReconnect && QuarnelPreferences::getKillSwitch();
    logger().i("Connecting at start");
    co_await access.connectOrDisconnect(context_.get());
    co_return true;
}

}  // namespace quarnel
