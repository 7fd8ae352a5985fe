#pragma once

#include "runtime/one_shot.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace quarnel {

// Once a close began, no route or tunnel start goes out, whoever asks (a
// screen, the tray, the command line, connecting at start). Starts already
// sent are counted, so the close can wait for their answers and then stop
// what they started too.
class ClosingGate : public QObject {
    Q_OBJECT
public:
    // Held by one start from just before its request until its answer.
    class Pass {
    public:
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass();

    private:
        friend class ClosingGate;
        explicit Pass(ClosingGate* gate) : gate_(gate) {}
        QPointer<ClosingGate> gate_;
    };

    bool isClosed() const { return closed_; }
    // For good: a closed gate stays closed.
    void close();

    // A pass for one start, or none once the gate is closed.
    std::optional<Pass> enter();
    int startsInFlight() const { return inFlight_; }
    // Waits at most `limit` until no start is out; true when none is.
    QCoro::Task<bool> startsAnswered(std::chrono::milliseconds limit);
    // Ends those waits now, answered or not: the owner is going away.
    void endWaits();

private:
    void leave();

    std::vector<OneShot<Done>> waiters_;
    bool closed_ = false;
    int inFlight_ = 0;
};

}  // namespace quarnel
