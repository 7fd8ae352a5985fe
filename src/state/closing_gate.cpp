/*
 * Counts the passes handed out and lets a closer wait, up to a limit, until the last one is given
 * back.
 */
#include "state/closing_gate.h"

#include <QTimer>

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
    if (--inFlight_ == 0) endWaits();
}

void ClosingGate::endWaits() {
    // The list is emptied before anyone is woken, so a resumed task that waits again does not
    // change the list being walked.
    for (OneShot<Done>& w : std::exchange(waiters_, {})) w.complete(Done{});
}

QCoro::Task<bool> ClosingGate::startsAnswered(std::chrono::milliseconds limit) {
    if (inFlight_ == 0) co_return true;
    OneShot<Done> ended;
    waiters_.push_back(ended);
    // The timer goes with the gate; endWaits() covers that.
    QTimer::singleShot(limit, this, [ended]() mutable { ended.complete(Done{}); });
    co_await ended;
    // The wake-up may come from the last pass, the timer or endWaits(), so the count decides.
    co_return inFlight_ == 0;
}

}  // namespace quarnel

#include "moc_closing_gate.cpp"
