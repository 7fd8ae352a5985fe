#pragma once

#include "records/quarnel_route.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_status_indicator.h"

#include <QMap>
#include <QString>

#include <optional>

namespace quarnel {

// The tunnel status of a service access: its route's status, or
// ROUTE_INACTIVE when the route table holds no route for it.
UserRouteStatus serviceRouteStatus(const QMap<QString, QuarnelRoute>& serviceRoutes, const QString& accessId);

// What one service card shows, derived from whether the service is online
// and its tunnel status.
struct ServiceCardState {
    bool connected = false;  // ROUTE_ACTIVE
    bool idle = true;        // ROUTE_INACTIVE
    bool busy = false;       // starting, stopping or reconnecting

    bool online = false;
    // Online: the dot's state and the route status text. Offline: the red
    // cross and "Offline" instead (indicator unused).
    QNStatusIndicatorState indicator = QNStatusIndicatorState::inactive;
    QString statusText;

    QString connectLabel;
    QNButtonType connectType = QNButtonType::primary;
    bool connectEnabled = true;

    QNButtonType openType = QNButtonType::secondary;
    bool openEnabled = false;
};

ServiceCardState serviceCardState(bool online, UserRouteStatus status);

// Status word of a route status, as on the privacy access screen.
QString routeStatusText(UserRouteStatus status);
// Connect button label of a route status, as on the privacy access screen.
QString connectButtonLabel(UserRouteStatus status);

}  // namespace quarnel
