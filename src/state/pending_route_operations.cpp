/*
 * Bridges the time between a press and the moment the route table shows its effect. An operation
 * starts with begin, is marked by answered, and ends through followTable, a failure or a timer.
 * Tokens tie late answers and timers to the operation they were meant for.
 */
#include "state/pending_route_operations.h"

#include "runtime/logger.h"

#include <QTimer>

namespace quarnel {

PendingRouteOperations::PendingRouteOperations(TableStatus table, QObject* parent)
    : QObject(parent), table_(std::move(table)) {}

quint64 PendingRouteOperations::begin(const QString& key, RouteOperation operation) {
    const quint64 token = ++nextToken_;
    // Replaces any operation under the same key. If token 1 gives way to token 2, a late answer
    // carrying 1 no longer matches and is ignored.
    operations_.insert(key, Entry{operation, token, false});
    Q_EMIT changed();
    return token;
}

void PendingRouteOperations::answered(const QString& key, quint64 token) {
    const auto op = operations_.find(key);
    if (op == operations_.end() || op->token != token) return;
    op->answered = true;
    // The route event can arrive before the answer; then nothing is left to wait for.
    if (shows(op->operation, table_(key))) {
        end(key, token);
        return;
    }
    QTimer::singleShot(kSettleLimit, this, [this, key, token] {
        const auto late = operations_.constFind(key);
        if (late == operations_.constEnd() || late->token != token) return;
        logger().d("no route event followed the route request; showing the route table as it is");
        end(key, token);
    });
}

void PendingRouteOperations::failed(const QString& key, quint64 token) { end(key, token); }

void PendingRouteOperations::clear() { operations_.clear(); }

RouteOperation PendingRouteOperations::operation(const QString& key) const {
    const auto op = operations_.constFind(key);
    return op == operations_.constEnd() ? RouteOperation::none : op->operation;
}

bool PendingRouteOperations::shows(RouteOperation operation, UserRouteStatus table) {
    switch (operation) {
    // PENDING_START is enough here, as the table then shows the connecting state itself.
    case RouteOperation::connecting: return table != UserRouteStatus::ROUTE_INACTIVE;
    case RouteOperation::disconnecting:
        return table == UserRouteStatus::ROUTE_INACTIVE || table == UserRouteStatus::PENDING_STOP;
    case RouteOperation::none: break;
    }
    return true;
}

UserRouteStatus PendingRouteOperations::shownStatus(const QString& key) const {
    const UserRouteStatus table = table_(key);
    const RouteOperation op = operation(key);
    if (shows(op, table)) return table;
    // For example, a disconnect while the table still says ROUTE_ACTIVE shows PENDING_STOP.
    return op == RouteOperation::connecting ? UserRouteStatus::PENDING_START : UserRouteStatus::PENDING_STOP;
}

void PendingRouteOperations::followTable() {
    bool ended = false;
    for (auto op = operations_.begin(); op != operations_.end();) {
        // An unanswered operation stays even if the table matches, because its request may still
        // fail.
        if (op->answered && shows(op->operation, table_(op.key()))) {
            op = operations_.erase(op);
            ended = true;
        } else {
            ++op;
        }
    }
    // Emitted once, after the loop, so that a handler calling back cannot upset the iteration.
    if (ended) Q_EMIT changed();
}

void PendingRouteOperations::end(const QString& key, quint64 token) {
    const auto op = operations_.constFind(key);
    if (op == operations_.constEnd() || op->token != token) return;
    operations_.erase(op);
    Q_EMIT changed();
}

}  // namespace quarnel

#include "moc_pending_route_operations.cpp"
