/*
 * Measures the longest gap between timer ticks beyond the interval; start() resets it, and
 * stopMs() adds a last tick before reading it.
 */
#include "probe/lateness_meter.h"

#include <algorithm>

namespace quarnel::bench {

namespace {
constexpr int kIntervalMs = 1;
}

LatenessMeter::LatenessMeter(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LatenessMeter::tick);
}

void LatenessMeter::start() {
    maxLateNs_ = 0;
    clock_.start();
    lastNs_ = 0;
    timer_.start();
}

void LatenessMeter::tick() {
    const qint64 now = clock_.nsecsElapsed();
    // With 1 ms due, ticks at 3 ms and 10 ms are 6 ms late.
    maxLateNs_ = std::max(maxLateNs_, now - lastNs_ - kIntervalMs * 1'000'000);
    lastNs_ = now;
}

double LatenessMeter::stopMs() {
    tick();  // a stall may be running into the stop
    timer_.stop();
    return std::max<qint64>(maxLateNs_, 0) / 1e6;
}

}  // namespace quarnel::bench
