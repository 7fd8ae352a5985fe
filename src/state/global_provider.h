#pragma once

#include "records/quarnel_route.h"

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

    void setPrebootError(const QString& text);
    void setAppCrash();
    void reset();

    static QString commitMismatchText(const QString& ui, const QString& service);

Q_SIGNALS:
    void changed();

private:
    GlobalProvider() = default;
    void setRoute(const QuarnelRoute& route);
    void removeRoute(qint64 id);

    std::vector<std::pair<qint64, QuarnelRoute>> routes_;
};

}  // namespace quarnel
