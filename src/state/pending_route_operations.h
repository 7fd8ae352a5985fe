#pragma once

#include "records/user_route_status.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace quarnel {

// What a press is doing, from the press until the route table shows its
// effect (or it failed).
enum class RouteOperation { none, connecting, disconnecting };

// "Pending until the route table shows it", for the privacy route and every
// tunnel alike. An operation begins at the press and shows at once as
// PENDING_START or PENDING_STOP; once the service has answered, it ends when
// the route table shows its effect (the table learns of it from the route
// event, one request later), or after kSettleLimit when no event follows. A
// failed request ends it at once. While one runs, further presses on the
// same route do nothing: the table is no basis for deciding yet.
class PendingRouteOperations : public QObject {
    Q_OBJECT
public:
    // The route table's status of the route a key names (ROUTE_INACTIVE without one).
    using TableStatus = std::function<UserRouteStatus(const QString& key)>;

    static constexpr std::chrono::milliseconds kSettleLimit{10000};

    explicit PendingRouteOperations(TableStatus table, QObject* parent = nullptr);

    // Returns the token that answered() and failed() take.
    quint64 begin(const QString& key, RouteOperation operation);
    // The service took the request.
    void answered(const QString& key, quint64 token);
    // The request failed: the table stays as it is.
    void failed(const QString& key, quint64 token);
    // Forgets every operation (a lost link answers none of them).
    void clear();

    RouteOperation operation(const QString& key) const;
    bool isBusy(const QString& key) const { return operations_.contains(key); }
    // The table's status, except that an operation shows until the table does.
    UserRouteStatus shownStatus(const QString& key) const;
    // Ends the answered operations whose effect the table now shows; called
    // on every change of the table.
    void followTable();

    // Whether the table shows what `operation` asked for.
    static bool shows(RouteOperation operation, UserRouteStatus table);

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        RouteOperation operation = RouteOperation::none;
        quint64 token = 0;
        bool answered = false;
    };
    void end(const QString& key, quint64 token);

    TableStatus table_;
    QMap<QString, Entry> operations_;
    quint64 nextToken_ = 0;
};

}  // namespace quarnel
