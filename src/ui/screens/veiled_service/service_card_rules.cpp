/*
 * Derives everything a service card displays from two inputs, whether the service is online and
 * the status of its tunnel. serviceRouteStatus() obtains that status from the route table, and
 * serviceCardState() combines it with the online flag, using the two text functions for the words.
 * Nothing is stored, so the result has to be computed again when the status, the online flag or
 * the language changes.
 */
#include "ui/screens/veiled_service/service_card_rules.h"

#include "i18n/locale_settings.h"

namespace quarnel {

UserRouteStatus serviceRouteStatus(const QMap<QString, QuarnelRoute>& serviceRoutes, const QString& accessId) {
    // constFind() leaves the map as it is, and a missing id is an ordinary case: an access without
    // a route counts as inactive.
    const auto it = serviceRoutes.constFind(accessId);
    return it == serviceRoutes.constEnd() ? UserRouteStatus::ROUTE_INACTIVE : it->status;
}

QString routeStatusText(UserRouteStatus status) {
    const auto& s = t().status;
    switch (status) {
    case UserRouteStatus::PENDING_START: return s.connecting;
    case UserRouteStatus::ROUTE_ACTIVE: return s.connected;
    case UserRouteStatus::PENDING_STOP: return s.disconnecting;
    case UserRouteStatus::ROUTE_INACTIVE: return s.disconnected;
    case UserRouteStatus::RECONNECTING:
    case UserRouteStatus::RECONNECTING_WITH_KILLSW: return s.reconnecting;
    }
    return s.disconnected;
}

QString connectButtonLabel(UserRouteStatus status) {
    switch (status) {
    case UserRouteStatus::ROUTE_INACTIVE: return t().common.connect;
    case UserRouteStatus::PENDING_START: return t().status.connecting;
    case UserRouteStatus::PENDING_STOP: return t().status.disconnecting;
    case UserRouteStatus::ROUTE_ACTIVE:
    case UserRouteStatus::RECONNECTING:
    case UserRouteStatus::RECONNECTING_WITH_KILLSW: return t().common.disconnect;
    }
    return t().common.connect;
}

ServiceCardState serviceCardState(bool online, UserRouteStatus status) {
    ServiceCardState s;
    s.connected = status == UserRouteStatus::ROUTE_ACTIVE;
    s.idle = status == UserRouteStatus::ROUTE_INACTIVE;
    // Covers the four statuses that are neither active nor inactive, so exactly one of connected,
    // idle and busy is true.
    s.busy = !s.connected && !s.idle;
    s.online = online;

    s.indicator = s.busy        ? QNStatusIndicatorState::loading
                  : s.connected ? QNStatusIndicatorState::active
                                : QNStatusIndicatorState::inactive;
    // Being offline replaces the word only; the label and the button types below still follow the
    // tunnel.
    s.statusText = online ? routeStatusText(status) : t().veiled_services.offline;

    s.connectLabel = connectButtonLabel(status);
    s.connectType = s.idle ? QNButtonType::primary : QNButtonType::secondary;
    // A running tunnel of a service that went offline can still be stopped.
    s.connectEnabled = online || !s.idle;

    // Depends on the tunnel alone. For an offline service with ROUTE_ACTIVE the card therefore
    // says "Offline", offers to disconnect, and keeps "Open" enabled as the primary button.
    s.openEnabled = s.connected;
    s.openType = s.connected ? QNButtonType::primary : QNButtonType::secondary;
    return s;
}

}  // namespace quarnel
