#include "state/veiled_service_provider.h"

#include "client/rpc_client.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/global_provider.h"
#include "state/view_hooks.h"

namespace quarnel {

VeiledServiceProvider& VeiledServiceProvider::instance() {
    static VeiledServiceProvider provider;
    return provider;
}

QCoro::Task<void> VeiledServiceProvider::fetchData() {
    isReady = false;
    Q_EMIT changed();
    try {
        QList<QuarnelTenantAccess> loaded = co_await RPCClient::instance().getUserVeiledServices();
        accesses = std::move(loaded);
        isReady = true;
        Q_EMIT changed();
    } catch (const QuarnelAPIException& e) {
        logger().e(std::string("Cannot load service accesses: ") + e.what());
    }
}

QCoro::Task<void> VeiledServiceProvider::connectOrDisconnect(ViewContext* context, QuarnelTenantAccess access) {
    const auto routes = GlobalProvider::instance().getServiceRoutes();
    const auto found = routes.constFind(access.id);
    const bool idle = found == routes.constEnd() || found->status == UserRouteStatus::ROUTE_INACTIVE;
    if (idle) {
        try {
            co_await RPCClient::instance().startTunnelRoute(access);
        } catch (const QuarnelSDKException& e) {
            if (context) context->showAlert(t().error.error_message(e.message()));
        } catch (const std::exception& e) {
            logger().e(std::string("Tunnel start failed: ") + e.what());
            if (context) context->showAlert(t().error.unknown_error_please_try_again);
        }
    } else {
        co_await RPCClient::instance().stopRoute(found->id);
    }
    Q_EMIT changed();
}

void VeiledServiceProvider::clearReadyState() {
    isReady = false;
    Q_EMIT changed();
}

void VeiledServiceProvider::reset() {
    isReady = false;
    accesses.clear();
}

}  // namespace quarnel
