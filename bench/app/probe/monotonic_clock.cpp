/*
 * Combines the seconds and nanoseconds of the system's monotonic clock into one count.
 */
#include "probe/monotonic_clock.h"

#include <time.h>

namespace quarnel::bench {

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace quarnel::bench
