#pragma once

#include "records/user_route_status.h"

#include "state/view_hooks.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>

namespace quarnel {

// "Connect when the application starts": once, after the first boot that
// reaches the service, a signed-in user with no live privacy route gets one,
// started exactly as the Connect button would with every position automatic
// and the stored switches. A later reboot (service restarted, link lost)
// starts nothing: by then the user has seen the application and decides.
class ConnectAtStart : public QObject {
    Q_OBJECT
public:
    // `context` takes the alerts of a refused start.
    explicit ConnectAtStart(std::unique_ptr<ViewContext> context, QObject* parent = nullptr);

    static bool shouldConnect(bool wanted, bool signedIn, UserRouteStatus status);

    // Decides now and starts the route when due; true when it sent the start.
    QCoro::Task<bool> connectNow();

Q_SIGNALS:
    // After the first boot's decision; `started` when a route start was sent.
    void finished(bool started);

private:
    std::unique_ptr<ViewContext> context_;
    bool done_ = false;
};

}  // namespace quarnel
