#pragma once

#include "records/quarnel_tenant_access.h"
#include "records/user_route_status.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

namespace quarnel {

class ViewContext;

// What a press on a service card is doing, from the press until the route
// table shows its effect (or it failed).
enum class TunnelOperation { connecting, disconnecting };

// The user's service accesses; starts and stops the tunnel to one of them.
// Tunnel status lives in GlobalProvider's route table.
class VeiledServiceProvider : public QObject {
    Q_OBJECT
public:
    static VeiledServiceProvider& instance();

    // A route answer that never shows in the table ends the operation after this.
    static constexpr int kSettleLimitMs = 10000;

    bool isReady = false;
    QList<QuarnelTenantAccess> accesses;
    // Why the last load failed, as shown to the user; none while loading or loaded.
    std::optional<QString> loadError;

    QCoro::Task<void> fetchData();
    QCoro::Task<void> connectOrDisconnect(ViewContext* context, QuarnelTenantAccess access);
    void clearReadyState();
    void reset();

    // The tunnel's status as the user should see it: the route table's
    // (ROUTE_INACTIVE without a route), except that a press in flight shows at
    // once as PENDING_START or PENDING_STOP.
    UserRouteStatus tunnelStatus(const QString& accessId) const;
    // A press on this service's card is in flight: further presses do nothing.
    bool isBusy(const QString& accessId) const { return operations_.contains(accessId); }

Q_SIGNALS:
    void changed();

private:
    struct Operation {
        TunnelOperation kind;
        quint64 token = 0;
        bool answered = false;
    };

    VeiledServiceProvider();
    quint64 beginOperation(const QString& accessId, TunnelOperation kind);
    void settleOperation(const QString& accessId, quint64 token);
    void endOperation(const QString& accessId, quint64 token);
    // Ends every answered operation whose effect the route table now shows.
    void followRouteTable();
    static bool shown(TunnelOperation kind, UserRouteStatus table);

    QMap<QString, Operation> operations_;
    quint64 nextToken_ = 0;
};

}  // namespace quarnel
