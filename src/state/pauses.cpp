/*
 * Lets coroutines sleep on a timer or until the owner ends all sleeps, whichever settles their
 * shared slot first.
 */
#include "state/pauses.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quarnel {

QCoro::Task<bool> Pauses::sleep(std::chrono::milliseconds delay) {
    if (ended_) co_return false;
    // Slots whose timer fired stay listed until the next sleep clears them here.
    std::erase_if(sleepers_, [](const OneShot<bool>& s) { return s.settled(); });
    OneShot<bool> woken;
    sleepers_.push_back(woken);
    // Outlives this object harmlessly: a settled slot ignores the timer.
    QTimer::singleShot(delay, QCoreApplication::instance(), [woken]() mutable { woken.complete(true); });
    const bool ranOut = co_await woken;
    co_return ranOut;
}

void Pauses::endAll() {
    ended_ = true;
    // The list is emptied first, so a woken sleeper cannot change it during the loop.
    for (OneShot<bool>& s : std::exchange(sleepers_, {})) s.complete(false);
}

}  // namespace quarnel
