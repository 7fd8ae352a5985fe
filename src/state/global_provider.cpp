/*
 * Keeps the table of routes in step with the service and tracks whether start-up may proceed. A
 * boot calls init, which loads the table in the background and subscribes to route events; each
 * event leads to a fresh read of its route rather than a change taken from the event itself. Reset
 * raises a generation counter, which loads compare after each wait so that an answer from an
 * earlier link is dropped. A separate state follows a restart the user asked for, so that the
 * expected loss of the link is not shown as a crash.
 */
#include "state/global_provider.h"

#include "state/app_state.h"

#include "client/rpc_client.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/desktop/push_notification.h"
#include "runtime/logger.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/pauses.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace quarnel {

GlobalProvider::GlobalProvider(AppState& state) : state_(state) {}

QString GlobalProvider::commitMismatchText(const QString& ui, const QString& service) {
    return QStringList{QStringLiteral("The CI_COMMIT_SHA does not match"), QStringLiteral("Value of UI: ") + ui,
                       QStringLiteral("Value of Service: ") + service,
                       QStringLiteral("Hint: you may need to restart the quarneld service.")}
        .join(QLatin1Char('\n'));
}

QCoro::Task<void> GlobalProvider::init(ServiceInfo info) {
    const QString ours = QString::fromStdString(Config::CI_COMMIT_SHA());
    // A mismatch ends here, before the table load and the event subscription are set up.
    if (info.ciCommitSHA != ours) {
        preBootError = commitMismatchText(ours, info.ciCommitSHA);
        Q_EMIT changed();
        co_return;
    }
    // Detached so that the boot does not wait for the table. The task runs at once up to its first
    // wait, so tableLoading_ is already true when init goes on, and routeTableReady joins this
    // load instead of starting another.
    detach(
        [](GlobalProvider* self) -> QCoro::Task<void> { co_await self->loadRouteTable(); }(this), "route table load");
    connect(&state_.client(), &RPCClient::userRouteStatusEvent, this,
            [this](const UserRouteEventArgs& args) { detach(dispatchRouteStatusChanged(args), "route status dispatch"); });
    preBootError = info.preBootError;
    Q_EMIT changed();
}

QCoro::Task<void> GlobalProvider::fetchRouteTable() {
    const int generation = bootGeneration_;
    const QList<QuarnelRoute> all = co_await state_.client().getAllRoutes();
    if (generation != bootGeneration_) co_return;  // the answer of a link since gone
    for (const QuarnelRoute& route : all) setRoute(route);
    tableLoaded_ = true;
    Q_EMIT changed();
}

// Makes up to five attempts with a pause of one second between two, so at most four pauses. A
// failed fetch is only logged here; whether to go on is judged by tableLoaded_.
QCoro::Task<bool> GlobalProvider::loadRouteTable() {
    const int generation = bootGeneration_;
    tableLoading_ = true;
    for (int attempt = 1;; ++attempt) {
        try {
            co_await fetchRouteTable();
        } catch (const std::exception& e) {
            logger().e(std::string("Cannot load the route table: ") + e.what());
        }
        // After a reboot tableLoading_ may belong to a newer load, so this one leaves without
        // touching it. The waiters were already released by reset.
        if (generation != bootGeneration_) co_return false;
        if (tableLoaded_ || attempt >= kTableLoadAttempts) break;
        const bool ranOut = co_await state_.pauses().sleep(kTableRetryDelay);
        if (generation != bootGeneration_) co_return false;
        if (!ranOut) break;  // winding down
    }
    tableLoading_ = false;
    Q_EMIT routeTableLoadEnded();
    co_return tableLoaded_;
}

QCoro::Task<bool> GlobalProvider::routeTableReady() {
    if (tableLoaded_) co_return true;
    if (!tableLoading_) {
        const bool loaded = co_await loadRouteTable();
        co_return loaded;
    }
    // Taken before the wait: a reboot may end it, and a table loaded by the next boot must not
    // count as the answer to this call.
    const int generation = bootGeneration_;
    co_await qCoro(this, &GlobalProvider::routeTableLoadEnded);
    co_return generation == bootGeneration_ && tableLoaded_;
}

QCoro::Task<void> GlobalProvider::dispatchRouteStatusChanged(UserRouteEventArgs args) {
    // One get_route per route at a time: events that come in while it is
    // under way are answered by one more read when it returns. A service
    // that sends a burst of events then gets two calls, not one per event,
    // and the user's own calls do not queue behind them.
    if (auto reading = routeReads_.find(args.routeId); reading != routeReads_.end()) {
        // Only the newest status is kept. If PENDING_START is being read and then RECONNECTING and
        // ROUTE_ACTIVE come in, one more read follows, with ROUTE_ACTIVE.
        reading->second = args.status;
        co_return;
    }
    // An entry without a status means that a read is under way and no further event has come in.
    routeReads_.emplace(args.routeId, std::nullopt);
    std::optional<UserRouteStatus> status = args.status;
    while (status) {
        try {
            co_await readRouteAfterEvent(args.routeId, *status);
        } catch (...) {
            // The next read, if an event asked for one, may still succeed.
            status = takeNextRouteRead(args.routeId);
            // The entry is erased by now, so the next event for this route starts a new read.
            if (!status) throw;
            continue;
        }
        status = takeNextRouteRead(args.routeId);
    }
}

std::optional<UserRouteStatus> GlobalProvider::takeNextRouteRead(qint64 id) {
    const auto reading = routeReads_.find(id);
    if (reading == routeReads_.end()) return std::nullopt;
    // Taking the status leaves the entry in place but empty, which keeps the route marked as being
    // read. Only a call that finds it empty erases it.
    const std::optional<UserRouteStatus> next = std::exchange(reading->second, std::nullopt);
    if (!next) routeReads_.erase(reading);
    return next;
}

// The table takes the status from the record just read; the event's own status serves the log and
// the notification, so the two can differ when the route has moved on since.
QCoro::Task<void> GlobalProvider::readRouteAfterEvent(qint64 id, UserRouteStatus status) {
    const std::optional<QuarnelRoute> route = co_await state_.client().getRoute(id);
    if (!route) {
        logger().d("route removed routeId=" + std::to_string(id));
        removeRoute(id);
    } else {
        logger().d(QStringLiteral("route changed ") + route->toString());
        QuarnelRoute stored = *route;
        // Keeps the record's id equal to the one asked for, since setRoute finds the row by it.
        stored.id = id;
        setRoute(stored);
    }
    logger().d(std::string("Received status change from SDK ") + toWire(status));
    dispatchSendNotification(status);
    // The privacy and service states follow the table themselves.
    Q_EMIT changed();
}

void GlobalProvider::dispatchSendNotification(UserRouteStatus status) {
    if (state_.auth().status != AuthStatus::loggedIn) return;
    const auto& tr = t();
    QString word;
    switch (status) {
    case UserRouteStatus::PENDING_START: word = tr.status.connecting; break;
    case UserRouteStatus::ROUTE_ACTIVE: word = tr.status.connected; break;
    case UserRouteStatus::PENDING_STOP: word = tr.status.disconnecting; break;
    case UserRouteStatus::ROUTE_INACTIVE: word = tr.status.disconnected; break;
    case UserRouteStatus::RECONNECTING:
    case UserRouteStatus::RECONNECTING_WITH_KILLSW: word = tr.status.reconnecting; break;
    }
    PushNotification().send(tr.status.status_status(word));
}

std::optional<QuarnelRoute> GlobalProvider::getPrivacyRoute() const {
    for (const auto& [id, route] : routes_)
        if (route.pr) return route;
    return std::nullopt;
}

QMap<QString, QuarnelRoute> GlobalProvider::getServiceRoutes() const {
    QMap<QString, QuarnelRoute> result;
    for (const auto& [id, route] : routes_)
        if (route.service) result.insert(route.service->id, route);
    return result;
}

bool GlobalProvider::isAnyServiceActive() const {
    return std::any_of(routes_.begin(), routes_.end(), [](const auto& entry) { return entry.second.service.has_value(); });
}

void GlobalProvider::setPrebootError(const QString& text) {
    preBootError = text;
    Q_EMIT changed();
}

bool GlobalProvider::hasActiveConnections() const {
    return std::any_of(routes_.begin(), routes_.end(),
                       [](const auto& entry) { return entry.second.status != UserRouteStatus::ROUTE_INACTIVE; });
}

void GlobalProvider::setAppCrash() {
    // A service that took the restart request but kept the link that long
    // did not restart: this loss is something else.
    if (restart_ == Restart::asked && restartSince_.isValid() &&
        restartSince_.hasExpired(std::chrono::milliseconds(kRestartPatience).count()))
        finishServiceRestart();
    if (restart_ == Restart::none) {
        preBootError = t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p;
    } else {
        // From here the clock measures the time to come back. A further loss while underway does
        // not start it again, so repeated failures cannot stretch the limit.
        if (restart_ == Restart::asked) restartSince_.start();
        restart_ = Restart::underway;
        preBootError.reset();
    }
    AppRouterProvider& router = state_.router();
    const bool wasLoading = router.route == AppRoute::loading;
    router.navigateTo(AppRoute::loading, true);
    // Already on the loading screen (a boot in progress): no screen change redraws it.
    if (wasLoading && restart_ != Restart::none) Q_EMIT changed();
}

QCoro::Task<void> GlobalProvider::applyConfigAndRestart(SDKConfig config) {
    // Marked before asking: the service may drop the link before it answers.
    restart_ = Restart::asked;
    // A clock left from an earlier restart would make this one look expired before it was
    // answered.
    restartSince_.invalidate();
    state_.router().rememberRouteForRestart();
    Q_EMIT changed();
    try {
        co_await state_.client().setSDKConfig(config);
        co_await state_.client().restartService();
        // If the link went down before the answer, the state is already underway and its clock
        // must run on from the loss.
        if (restart_ == Restart::asked) restartSince_.start();  // answered; the link goes next
    } catch (...) {
        // Refused while the link stayed up: nothing restarts. Once the link
        // is gone the failure is the restart itself.
        if (restart_ == Restart::asked) {
            finishServiceRestart();
            Q_EMIT changed();
        }
        // The caller gets the failure in both cases, also when the restart itself goes on.
        throw;
    }
}

QCoro::Task<std::optional<SDKConfig>> GlobalProvider::readServiceConfig() {
    try {
        SDKConfig config = co_await state_.client().getSDKConfig();
        co_return std::optional<SDKConfig>(std::move(config));
    } catch (const std::exception& e) {
        logger().e(std::string("Cannot read the service configuration: ") + e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ServiceLog>> GlobalProvider::fetchServiceLog() {
    try {
        ServiceLog log = co_await state_.client().getServiceLog();
        co_return std::optional<ServiceLog>(std::move(log));
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Cannot read the service log: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Called after each failed boot. With the link lost at 0 seconds, a boot failing at 12 seconds
// returns true and the wait goes on; one failing at 31 seconds ends the restart and returns false.
bool GlobalProvider::restartAttemptFailed() {
    if (restart_ == Restart::none) return false;
    if (restart_ == Restart::asked) restartSince_.start();  // lost on the way, before the link said so
    restart_ = Restart::underway;
    if (!restartSince_.hasExpired(std::chrono::milliseconds(kRestartPatience).count())) return true;
    finishServiceRestart();
    return false;
}

void GlobalProvider::finishServiceRestart() {
    restart_ = Restart::none;
    // The remembered screen belongs to this restart; kept longer, it could be taken by a later
    // boot.
    state_.router().forgetReturnRoute();
}


void GlobalProvider::reset() {
    routes_.clear();
    tableLoaded_ = false;
    // tableLoaded_ is cleared before the signal, so a waiter that resumes before the counter goes
    // up still gets false.
    if (std::exchange(tableLoading_, false)) Q_EMIT routeTableLoadEnded();
    ++bootGeneration_;
    preBootError.reset();
}

void GlobalProvider::setRoute(const QuarnelRoute& route) {
    // Replaces a known route in place, so updates keep the table order and an id has at most one
    // row.
    for (auto& entry : routes_) {
        if (entry.first == route.id) {
            entry.second = route;
            return;
        }
    }
    routes_.emplace_back(route.id, route);
}

void GlobalProvider::removeRoute(qint64 id) {
    std::erase_if(routes_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace quarnel

#include "moc_global_provider.cpp"
