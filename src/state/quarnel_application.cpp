#include "state/quarnel_application.h"

#include "state/app_state.h"

#include "client/rpc_client.h"
#include "runtime/logger.h"
#include "runtime/rpc_transport.h"
#include "client/rpc_deadline_error.h"
#include "runtime/rpc_transport_errors.h"
#include "state/at_most.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"

#include <qcoro/qcorosignal.h>

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace quarnel {

QuarnelApplication::QuarnelApplication(AppState& state) : state_(state), scheduler_(defaultScheduler(this)) {
    connect(&state_.client(), &RPCClient::linkLost, this, [this] { setAppCrash(); });
}

QString QuarnelApplication::cannotConnectText() {
    return QStringList{QStringLiteral("Cannot connect to quarneld service"), QString(),
                       QStringLiteral("Please open Windows Service and verify if Quarnel service is running")}
        .join(QLatin1Char('\n'));
}

QCoro::Task<void> QuarnelApplication::boot(AppShell* element) {
    element_ = element;
    // However this boot ends, the try it was is over.
    const auto tried = qScopeGuard([this] { setRetrying(false); });
    std::string failure;
    try {
        RPCClient& client = state_.client();
        co_await client.start(getRPCTransportCurrentPlatform());
        ServiceInfo info = co_await client.getServiceInfo();
        GlobalProvider& global = state_.global();
        co_await global.init(std::move(info));
        if (global.preBootError) {
            global.finishServiceRestart();
            co_return;
        }

        AppRouterProvider& router = state_.router();
        bool signedIn = false;
        try {
            QuarnelUser user = co_await client.getCurrentUser();
            co_await state_.auth().init(std::move(user));
            // After a restart the user asked for: the screen they were on.
            router.navigateTo(router.takeReturnRoute().value_or(AppRoute::veiledAccess));
            signedIn = true;
        } catch (const RPCDeadlineError&) {
            throw;  // a silent service says nothing about the user
        } catch (const std::exception& e) {
            logger().e(e.what());
        }
        if (!signedIn) {
            co_await state_.auth().init(std::nullopt);
            router.navigateTo(AppRoute::signin);
        }
        global.finishServiceRestart();
        Q_EMIT booted();
        co_return;
    } catch (const RPCDeadlineError& e) {
        // The service took the call and stays silent: as good as lost.
        logger().e(std::string("Boot: ") + e.what());
        setAppCrash();
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    logger().e("Exception on application boot: " + failure);
    // A restarted service may still be on its way back: the wait goes on.
    if (!state_.global().restartAttemptFailed()) state_.global().setPrebootError(cannotConnectText());
    delayedReboot();
}

void QuarnelApplication::resetProviders() {
    state_.client().reset();
    state_.global().reset();
    state_.router().reset();
    state_.auth().reset();
    state_.access().reset();
    state_.services().reset();
}

void QuarnelApplication::reboot() {
    resetProviders();
    detach(boot(element_), "boot");
}

void QuarnelApplication::delayedReboot() {
    // One pending reboot at a time: a link that fails while starting is also
    // reported as lost, and two timers would double the attempts each round.
    if (rebootPending_ || shuttingDown_) return;
    rebootPending_ = true;
    nextTry_ = QDeadlineTimer(kRebootDelay, Qt::PreciseTimer);
    // The try that failed (if one did) is over: the wait for the next one shows.
    retrying_ = false;
    Q_EMIT changed();
    scheduler_(kRebootDelay, [this, generation = rebootGeneration_] {
        if (generation != rebootGeneration_) return;
        rebootPending_ = false;
        nextTry_.reset();
        setRetrying(true);
        reboot();
    });
}

void QuarnelApplication::cancelDelayedReboot() {
    ++rebootGeneration_;
    rebootPending_ = false;
    if (nextTry_) {
        nextTry_.reset();
        Q_EMIT changed();
    }
}

void QuarnelApplication::setRetrying(bool value) {
    if (retrying_ == value) return;
    retrying_ = value;
    Q_EMIT changed();
}

void QuarnelApplication::shutDown() {
    shuttingDown_ = true;
    cancelDelayedReboot();
}

void QuarnelApplication::setAppCrash() {
    // Before the crash text: whether a restart the user asked for is under way.
    state_.access().noteLinkLost(state_.global().isServiceRestarting());
    state_.global().setAppCrash();
    if (element_) element_->closeAllDialogs();
    delayedReboot();
}

void QuarnelApplication::setUrlOpener(std::function<bool(const QString& url)> opener) {
    state_.client().setUrlOpener(std::move(opener));
}

QCoro::Task<CloseOutcome> QuarnelApplication::close() {
    if (closeOutcome_) co_return *closeOutcome_;
    if (closeStarted_) {
        co_await qCoro(this, &QuarnelApplication::closeFinished);
        co_return closeOutcome_.value_or(CloseOutcome::timedOut);
    }
    closeStarted_ = true;
    const CloseOutcome outcome = co_await runClose();
    closeOutcome_ = outcome;
    Q_EMIT closeFinished();
    co_return outcome;
}

QCoro::Task<CloseOutcome> QuarnelApplication::runClose() {
    // A reboot due while closing would start a new link on the way out.
    shutDown();
    ClosingGate& gate = state_.global().closingGate();
    gate.close();
    QElapsedTimer since;
    since.start();
    const auto left = [&since] {
        return std::max(std::chrono::milliseconds(0), kCloseLimit - std::chrono::milliseconds(since.elapsed()));
    };

    // A start already sent may bring up a route after the table was read:
    // its answer comes first, then the stop covers it.
    if (gate.startsInFlight() > 0) {
        logger().i(QStringLiteral("Closing: waiting for %1 route start(s) to answer").arg(gate.startsInFlight()));
        const bool answered = co_await gate.startsAnswered(left());
        if (!answered) logger().w("Closing: a route start did not answer in time");
    }

    CloseOutcome outcome = CloseOutcome::routesStopped;
    RPCClient& client = state_.client();
    if (!client.channelMethod()) {
        outcome = CloseOutcome::noService;
    } else {
        try {
            const bool stopped = co_await atMost(client.stopAllRoutes(), left());
            if (!stopped) outcome = CloseOutcome::timedOut;
        } catch (const RPCLinkClosedError&) {
            outcome = CloseOutcome::noService;
        } catch (const std::exception& e) {
            logger().e(std::string("Closing: stopping the routes failed: ") + e.what());
            outcome = CloseOutcome::stopFailed;
        }
    }
    if (outcome != CloseOutcome::routesStopped) logWhatMayStillRun();
    else logger().i("Closing: the routes are stopped");

    const bool linkStopped = co_await atMost(client.stop(), kStopLinkLimit);
    if (!linkStopped) logger().e("Closing: the service link did not stop in time");
    co_return outcome;
}

void QuarnelApplication::logWhatMayStillRun() const {
    const int starts = state_.global().closingGate().startsInFlight();
    if (starts > 0) logger().w(QStringLiteral("Closing: %1 route start(s) had no answer; they may run on").arg(starts));
    for (const auto& [id, route] : state_.global().routes())
        logger().w(QStringLiteral("Closing: route %1 may still run (last seen %2)")
                       .arg(id)
                       .arg(QString::fromLatin1(toWire(route.status))));
}

}  // namespace quarnel

#include "moc_quarnel_application.cpp"
