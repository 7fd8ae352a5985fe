#pragma once

#include "records/quarnel_route.h"
#include "records/sdk_config.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace quarnel {

struct ServiceInfo;

// What the whole interface knows about the service: whether start-up may
// proceed, and the user's routes as the service reports them.
class GlobalProvider : public QObject {
    Q_OBJECT
public:
    static GlobalProvider& instance();

    std::optional<QString> preBootError;

    QCoro::Task<void> init(ServiceInfo info);
    QCoro::Task<void> fetchRouteTable();
    QCoro::Task<void> dispatchRouteStatusChanged(UserRouteEventArgs args);
    void dispatchSendNotification(UserRouteStatus status);

    // Table order is the order in which ids were first inserted.
    const std::vector<std::pair<qint64, QuarnelRoute>>& routes() const { return routes_; }
    std::optional<QuarnelRoute> getPrivacyRoute() const;
    // Service-access id -> its tunnel, in table order.
    QMap<QString, QuarnelRoute> getServiceRoutes() const;
    bool isAnyServiceActive() const;

    // Privacy route or tunnels that are up or on their way (not inactive):
    // what a service restart would close.
    bool hasActiveConnections() const;

    void setPrebootError(const QString& text);
    // The link is gone: the lost-connection text, or the restart's wait when
    // the user asked for the restart.
    void setAppCrash();
    // Keeps a service restart in progress: it outlives the reboots it causes.
    void reset();

    // A restart that the user asked for: from the confirmation until a boot
    // reaches the service again, the loss of the link is expected.
    bool isServiceRestarting() const { return restart_ != Restart::none; }
    // Stores `config` at the service and restarts it. The link loss that
    // follows shows the restart's wait, and the next boot returns to the
    // screen shown now. A refusal (thrown) forgets the restart.
    QCoro::Task<void> applyConfigAndRestart(SDKConfig config);
    // A boot after the restart could not reach the service. True while the
    // service may still be on its way back (the wait goes on); false once it
    // is given up, so the boot shows why it cannot connect.
    bool restartAttemptFailed();
    // A boot reached the service (or gave up on it): the restart is over.
    void finishServiceRestart();

    // How long a service may take to go away after answering the restart,
    // and to come back after it went.
    static constexpr std::chrono::seconds kRestartPatience{30};

    static QString commitMismatchText(const QString& ui, const QString& service);

Q_SIGNALS:
    void changed();

private:
    GlobalProvider() = default;
    void setRoute(const QuarnelRoute& route);
    void removeRoute(qint64 id);

    std::vector<std::pair<qint64, QuarnelRoute>> routes_;
    // asked: confirmed, the link still up; underway: the link went down for it.
    enum class Restart { none, asked, underway };
    Restart restart_ = Restart::none;
    QElapsedTimer restartSince_;
};

}  // namespace quarnel
