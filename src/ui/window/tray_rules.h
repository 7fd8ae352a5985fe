#pragma once

#include "records/user_route_status.h"
#include "runtime/desktop/instance_command.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/quarnel_application.h"

#include <QString>

#include <optional>

namespace quarnel {

// The rules of the tray icon and of the commands another start sends, free
// of widgets and of the shared state, so that every case can be checked on
// plain values.

// What the icon shows of the privacy route.
enum class TrayIconState { disconnected, connecting, connected, killSwitchHolding };
TrayIconState trayIconState(UserRouteStatus status);

// What the tray reads from the state objects.
struct TrayFacts {
    AppRoute route = AppRoute::loading;
    std::optional<QString> preBootError;
    AuthStatus auth = AuthStatus::notReady;
    UserRouteStatus status = UserRouteStatus::ROUTE_INACTIVE;
};

// How far the application is: only `signedIn` may connect or disconnect.
enum class TrayPhase { starting, unavailable, mustUpgrade, signedOut, signedIn };
TrayPhase trayPhase(const TrayFacts& facts);

// The menu and the icon for one moment, in the current language.
struct TrayMenuView {
    TrayIconState icon;
    // The menu's first line, not clickable: the status of the privacy
    // screen, or why Connect is disabled.
    QString statusLine;
    // "Quarnel Orlix" above the status line.
    QString toolTip;
    // The privacy screen's button: "Connect", "Disconnect", "Connecting..."...
    QString connectLabel;
    bool connectEnabled;
    QString showLabel;
    QString quitLabel;
};
TrayMenuView trayMenuView(const TrayFacts& facts);

// Why the running instance will not do a command from another start; none
// when it will. In English: the texts go to scripts and terminals.
std::optional<QString> instanceCommandRefusal(InstanceCommand command, const TrayFacts& facts);

// The answer to --quit once the close has ended: OK only when the routes are
// known to be stopped.
InstanceReply quitReply(CloseOutcome outcome);

}  // namespace quarnel
