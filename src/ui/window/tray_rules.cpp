/*
 * Holds the decisions behind the tray and the instance commands as functions without stored state.
 * trayPhase() reduces the facts to one phase; trayMenuView() and instanceCommandRefusal() both
 * start from it, so the menu and the commands agree on when the user counts as signed in. The
 * route's status matters only in the signed-in phase. quitReply() separately words the result of a
 * quit.
 */
#include "ui/window/tray_rules.h"

#include "i18n/locale_settings.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

namespace quarnel {

TrayIconState trayIconState(UserRouteStatus status) {
    switch (status) {
    case UserRouteStatus::ROUTE_ACTIVE: return TrayIconState::connected;
    case UserRouteStatus::ROUTE_INACTIVE: return TrayIconState::disconnected;
    case UserRouteStatus::RECONNECTING_WITH_KILLSW: return TrayIconState::killSwitchHolding;
    // The connecting picture stands for a transition in either direction, so it also covers a
    // route that is stopping.
    case UserRouteStatus::PENDING_START:
    case UserRouteStatus::PENDING_STOP:
    case UserRouteStatus::RECONNECTING: return TrayIconState::connecting;
    }
    return TrayIconState::connecting;
}

// The order of the tests is the priority. A pre-boot error wins even while the route is still
// loading, and a required upgrade wins over being signed out.
TrayPhase trayPhase(const TrayFacts& facts) {
    if (facts.preBootError) return TrayPhase::unavailable;
    if (facts.route == AppRoute::loading) return TrayPhase::starting;
    if (facts.auth == AuthStatus::mustUpgrade) return TrayPhase::mustUpgrade;
    const bool signedInScreen = facts.route == AppRoute::veiledAccess || facts.route == AppRoute::veiledServices;
    // Being logged in is not enough: on a route other than the two named above, the phase is still
    // signedOut.
    if (facts.auth != AuthStatus::loggedIn || !signedInScreen) return TrayPhase::signedOut;
    return TrayPhase::signedIn;
}

TrayMenuView trayMenuView(const TrayFacts& facts) {
    const auto& tr = t();
    const RouteStatusView route = routeStatusView(facts.status);
    // These defaults hold for each phase but signedIn: a disconnected icon and a disabled Connect.
    // An active route therefore does not show as connected while the user is signed out.
    TrayMenuView view{
        .icon = TrayIconState::disconnected,
        .statusLine = {},
        .toolTip = {},
        .connectLabel = tr.common.connect,
        .connectEnabled = false,
        .showLabel = tr.tray.show_window,
        .quitLabel = tr.tray.quit,
    };
    switch (trayPhase(facts)) {
    case TrayPhase::starting: view.statusLine = tr.common.loading_2; break;
    case TrayPhase::unavailable:
        // The loading screen's text, first line: the rest are hints for the window.
        view.statusLine = tr.error.error_message(facts.preBootError->section(u'\n', 0, 0));
        break;
    case TrayPhase::mustUpgrade: view.statusLine = tr.landing_page.new_version_available; break;
    case TrayPhase::signedOut: view.statusLine = tr.tray.sign_in_to_connect; break;
    case TrayPhase::signedIn:
        view.icon = trayIconState(facts.status);
        view.statusLine = tr.status.status_status(route.statusWord);
        view.connectLabel = route.connectLabel;
        view.connectEnabled = route.connectEnabled;
        break;
    }
    view.toolTip = QStringLiteral("Quarnel Orlix\n") + view.statusLine;
    return view;
}

// An empty result means the command may go ahead; otherwise the text says why not. Show and quit
// are accepted in every phase.
std::optional<QString> instanceCommandRefusal(InstanceCommand command, const TrayFacts& facts) {
    if (command == InstanceCommand::show || command == InstanceCommand::quit) return std::nullopt;
    switch (trayPhase(facts)) {
    case TrayPhase::starting: return QStringLiteral("not connected to the service yet; try again shortly");
    case TrayPhase::unavailable: return QStringLiteral("no connection to the service");
    case TrayPhase::mustUpgrade: return QStringLiteral("this version must be upgraded first");
    case TrayPhase::signedOut: return QStringLiteral("signed out; sign in first");
    case TrayPhase::signedIn: break;
    }
    const UserRouteStatus status = facts.status;
    if (command == InstanceCommand::connect) {
        switch (status) {
        case UserRouteStatus::ROUTE_INACTIVE: return std::nullopt;
        case UserRouteStatus::ROUTE_ACTIVE: return QStringLiteral("already connected");
        case UserRouteStatus::PENDING_START: return QStringLiteral("already connecting");
        case UserRouteStatus::RECONNECTING:
        case UserRouteStatus::RECONNECTING_WITH_KILLSW: return QStringLiteral("already connected (reconnecting)");
        case UserRouteStatus::PENDING_STOP: return QStringLiteral("still disconnecting; try again when it has stopped");
        }
        return QStringLiteral("already connected");
    }
    // Any command that gets this far is handled as a disconnect. It is allowed while a route is
    // still starting or reconnecting, so a pending connection can be called off.
    switch (status) {
    case UserRouteStatus::ROUTE_INACTIVE: return QStringLiteral("not connected");
    case UserRouteStatus::PENDING_STOP: return QStringLiteral("already disconnecting");
    default: return std::nullopt;
    }
}

// Only a confirmed stop of the routes gives true; the other outcomes still say "quit" but give
// false.
InstanceReply quitReply(CloseOutcome outcome) {
    switch (outcome) {
    case CloseOutcome::routesStopped: return {true, QStringLiteral("quit; routes stopped")};
    case CloseOutcome::noService: return {false, QStringLiteral("quit; no connection to the service to stop the routes")};
    case CloseOutcome::stopFailed: return {false, QStringLiteral("quit; the service refused to stop a route")};
    case CloseOutcome::timedOut: return {false, QStringLiteral("quit; the service did not confirm the stop in time")};
    }
    return {false, QStringLiteral("quit")};
}

}  // namespace quarnel
