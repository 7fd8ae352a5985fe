#include "state/quarnel_application.h"

#include "client/rpc_client.h"
#include "runtime/logger.h"
#include "runtime/rpc_transport.h"
#include "client/rpc_deadline_error.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"

#include <exception>

namespace quarnel {

QuarnelApplication::QuarnelApplication() : scheduler_(defaultScheduler()) {
    connect(&RPCClient::instance(), &RPCClient::linkLost, this, [this] { setAppCrash(); });
}

QuarnelApplication& QuarnelApplication::instance() {
    static QuarnelApplication app;
    return app;
}

QString QuarnelApplication::cannotConnectText() {
    return QStringList{QStringLiteral("Cannot connect to quarneld service"), QString(),
                       QStringLiteral("Please open Windows Service and verify if Quarnel service is running")}
        .join(QLatin1Char('\n'));
}

QCoro::Task<void> QuarnelApplication::boot(AppShell* element) {
    element_ = element;
    std::string failure;
    try {
        RPCClient& client = RPCClient::instance();
        co_await client.start(getRPCTransportCurrentPlatform());
        ServiceInfo info = co_await client.getServiceInfo();
        GlobalProvider& global = GlobalProvider::instance();
        co_await global.init(std::move(info));
        if (global.preBootError) {
            global.finishServiceRestart();
            co_return;
        }

        AppRouterProvider& router = AppRouterProvider::instance();
        bool signedIn = false;
        try {
            QuarnelUser user = co_await client.getCurrentUser();
            co_await AuthProvider::instance().init(std::move(user));
            // After a restart the user asked for: the screen they were on.
            router.navigateTo(router.takeReturnRoute().value_or(AppRoute::veiledAccess));
            signedIn = true;
        } catch (const RPCDeadlineError&) {
            throw;  // a silent service says nothing about the user
        } catch (const std::exception& e) {
            logger().e(e.what());
        }
        if (!signedIn) {
            co_await AuthProvider::instance().init(std::nullopt);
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
    if (!GlobalProvider::instance().restartAttemptFailed()) GlobalProvider::instance().setPrebootError(cannotConnectText());
    delayedReboot();
}

void QuarnelApplication::resetState() {
    RPCClient::instance().reset();
    GlobalProvider::instance().reset();
    AppRouterProvider::instance().reset();
    AuthProvider::instance().reset();
    VeiledAccessProvider::instance().reset();
    VeiledServiceProvider::instance().reset();
}

void QuarnelApplication::reboot() {
    resetState();
    detach(boot(element_), "boot");
}

void QuarnelApplication::delayedReboot() {
    // One pending reboot at a time: a link that fails while starting is also
    // reported as lost, and two timers would double the attempts each round.
    if (rebootPending_ || shuttingDown_) return;
    rebootPending_ = true;
    scheduler_(kRebootDelay, [this, generation = rebootGeneration_] {
        if (generation != rebootGeneration_) return;
        rebootPending_ = false;
        reboot();
    });
}

void QuarnelApplication::cancelDelayedReboot() {
    ++rebootGeneration_;
    rebootPending_ = false;
}

void QuarnelApplication::shutDown() {
    shuttingDown_ = true;
    cancelDelayedReboot();
}

void QuarnelApplication::setAppCrash() {
    GlobalProvider::instance().setAppCrash();
    if (element_) element_->closeAllDialogs();
    delayedReboot();
}

}  // namespace quarnel
