/*
 * Switches the current screen, guarding the two signed-in screens while their routes are live, and
 * keeps one screen to return to after a restart.
 */
#include "state/app_router_provider.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"

#include <utility>

namespace quarnel {

AppRouterProvider::AppRouterProvider(AppState& state) : state_(state) {}

void AppRouterProvider::navigateTo(AppRoute target, bool forced) {
    // Going to the screen already shown neither checks the guard nor emits changed().
    if (target == route) return;
    if (!forced) {
        const GlobalProvider& global = state_.global();
        if ((route == AppRoute::veiledAccess && global.getPrivacyRoute()) ||
            (route == AppRoute::veiledServices && global.isAnyServiceActive()))
            throw NavigateError(t().error.please_firstly_disconnect);
    }
    // Done before the route changes, so listeners of changed() find the ready state already
    // cleared.
    if (target == AppRoute::veiledAccess) state_.access().clearReadyState();
    route = target;
    Q_EMIT changed();
}

void AppRouterProvider::reset() { route = AppRoute::loading; }

void AppRouterProvider::rememberRouteForRestart() {
    if (route == AppRoute::veiledAccess || route == AppRoute::veiledServices) returnRoute_ = route;
    else returnRoute_.reset();
}

// The exchange empties the slot as it reads it, so a second call gets nothing.
std::optional<AppRoute> AppRouterProvider::takeReturnRoute() { return std::exchange(returnRoute_, std::nullopt); }

}  // namespace quarnel

#include "moc_app_router_provider.cpp"
