#pragma once

#include "records/quarnel_route.h"
#include "records/sdk_config.h"
#include "state/closing_gate.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quarnel {

class AppState;

struct ServiceInfo;
struct ServiceLog;

// What the whole interface knows about the service: whether start-up may
// proceed, and the user's routes as the service reports them.
class GlobalProvider : public QObject {
    Q_OBJECT
public:
    explicit GlobalProvider(AppState& state);

    std::optional<QString> preBootError;

    // Checked by every route and tunnel start; a reboot leaves it as it is.
    ClosingGate& closingGate() { return *gate_; }

    QCoro::Task<void> init(ServiceInfo info);
    QCoro::Task<void> fetchRouteTable();

    // The route table has loaded since the last boot.
    bool routeTableLoaded() const { return tableLoaded_; }
    // Until the route table has loaded: waits for the boot's load, or loads
    // it, trying again after a failure. False when it could not be loaded
    // (or a reboot came in between).
    QCoro::Task<bool> routeTableReady();
    // Attempts of one load, and the wait between two.
    static constexpr int kTableLoadAttempts = 5;
    static constexpr std::chrono::milliseconds kTableRetryDelay{1000};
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
    // The service's configuration; none when it cannot be read (logged).
    QCoro::Task<std::optional<SDKConfig>> readServiceConfig();
    // The service's log; none when it cannot be read (logged).
    QCoro::Task<std::optional<ServiceLog>> fetchServiceLog();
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
    // A load of the route table has ended, loaded or given up.
    void routeTableLoadEnded();

private:
    AppState& state_;
    QCoro::Task<bool> loadRouteTable();
    void setRoute(const QuarnelRoute& route);
    void removeRoute(qint64 id);
    QCoro::Task<void> readRouteAfterEvent(qint64 id, UserRouteStatus status);
    // The status an event left for one more read of route `id`; none ends the
    // reads (and forgets the route's entry).
    std::optional<UserRouteStatus> takeNextRouteRead(qint64 id);

    // Routes whose get_route is under way, with the status of the newest
    // event that came in meanwhile (which calls for one more read).
    std::map<qint64, std::optional<UserRouteStatus>> routeReads_;

    std::vector<std::pair<qint64, QuarnelRoute>> routes_;
    std::unique_ptr<ClosingGate> gate_ = std::make_unique<ClosingGate>();
    // asked: confirmed, the link still up; underway: the link went down for it.
    enum class Restart { none, asked, underway };
    Restart restart_ = Restart::none;
    QElapsedTimer restartSince_;
    bool tableLoaded_ = false;
    bool tableLoading_ = false;
    // Counts reboots: a load from before one ends quietly.
    int bootGeneration_ = 0;
};

}  // namespace quarnel
