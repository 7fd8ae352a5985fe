#pragma once

#include "records/user_route_status.h"

#include "state/route_outcome.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

namespace quarnel {

class AppState;

// "Connect when the application starts": once, after the first boot that
// reaches the service, a signed-in user with no live privacy route gets one,
// started exactly as the Connect button would with every position automatic
// and the stored switches. A later reboot (service restarted, link lost)
// starts nothing: by then the user has seen the application and decides.
class ConnectAtStart : public QObject {
    Q_OBJECT
public:
    explicit ConnectAtStart(AppState& state, QObject* parent = nullptr);

    static bool shouldConnect(bool wanted, bool signedIn, UserRouteStatus status);

    // Decides now and starts the route when due: the start's outcome, none
    // when no start was due.
    QCoro::Task<std::optional<RouteOutcome>> connectNow();

Q_SIGNALS:
    // After the first boot's decision; `started` when a route start was sent.
    void finished(bool started);
    // The start went out and did not succeed (the view shows why).
    void startFailed(const quarnel::RouteOutcome& outcome);

private:
    AppState& state_;
    bool done_ = false;
};

}  // namespace quarnel
