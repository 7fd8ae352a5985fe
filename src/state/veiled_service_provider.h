#pragma once

#include "records/quarnel_tenant_access.h"
#include "records/user_route_status.h"
#include "state/pending_route_operations.h"
#include "state/route_outcome.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

namespace quarnel {

class AppState;

// The user's service accesses; starts and stops the tunnel to one of them.
// Tunnel status lives in GlobalProvider's route table.
class VeiledServiceProvider : public QObject {
    Q_OBJECT
public:
    explicit VeiledServiceProvider(AppState& state);

    bool isReady = false;
    QList<QuarnelTenantAccess> accesses;
    // Why the last load failed, as shown to the user; none while loading or loaded.
    std::optional<QString> loadError;

    QCoro::Task<void> fetchData();
    // Starts the tunnel to `access` when it has none, else stops it.
    QCoro::Task<RouteOutcome> connectOrDisconnect(QuarnelTenantAccess access);
    void clearReadyState();
    void reset();

    // The tunnel's status as the user should see it: the route table's
    // (ROUTE_INACTIVE without a route), except that a press in flight shows at
    // once as PENDING_START or PENDING_STOP.
    UserRouteStatus tunnelStatus(const QString& accessId) const;
    // A press on this service's card is in flight: further presses do nothing.
    bool isBusy(const QString& accessId) const { return pending_.isBusy(accessId); }

Q_SIGNALS:
    void changed();

private:
    AppState& state_;
    // The route table's status of the tunnel to an access.
    UserRouteStatus tableStatus(const QString& accessId) const;

    PendingRouteOperations pending_;
};

}  // namespace quarnel
