#include "state/closing_gate.h"

#include <qcoro/qcorosignal.h>

namespace quarnel {

ClosingGate::Pass::~Pass() {
    if (gate_) gate_->leave();
}

void ClosingGate::close() { closed_ = true; }

std::optional<ClosingGate::Pass> ClosingGate::enter() {
    if (closed_) return std::nullopt;
    ++inFlight_;
    return Pass(this);
}

void ClosingGate::leave() {
    if (--inFlight_ == 0) Q_EMIT drained();
}

QCoro::Task<bool> ClosingGate::startsAnswered(std::chrono::milliseconds limit) {
    if (inFlight_ == 0) co_return true;
    co_await qCoro(this, &ClosingGate::drained, limit);
    co_return inFlight_ == 0;
}

}  // namespace quarnel
