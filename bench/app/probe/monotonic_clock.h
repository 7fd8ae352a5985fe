#pragma once

#include <cstdint>

namespace quarnel::bench {

// CLOCK_MONOTONIC in nanoseconds: one clock for the driver and its children,
// so a child's frame time can be set against the moment the driver started it.
std::int64_t monotonicNs();

}  // namespace quarnel::bench
