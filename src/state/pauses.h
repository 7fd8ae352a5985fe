#pragma once

#include "runtime/one_shot.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <vector>

namespace quarnel {

// The state objects' timed waits, which their owner can cut short. A timer
// alone would resume a sleeper after its object is gone; here the owner ends
// every sleep while the objects still exist, and later sleeps end at once.
class Pauses {
public:
    // True when the time ran out, false when the pauses were ended first.
    QCoro::Task<bool> sleep(std::chrono::milliseconds delay);
    // Wakes every sleeper now and any later one at once.
    void endAll();

private:
    std::vector<OneShot<bool>> sleepers_;
    bool ended_ = false;
};

}  // namespace quarnel
