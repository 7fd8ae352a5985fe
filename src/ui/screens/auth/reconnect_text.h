#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace quarnel {

// The calm line under a lost or missing service: the application tries again
// by itself. `untilNextTry` while a try is scheduled (whole seconds, rounded
// up, are shown), `trying` while one runs; empty when neither.
QString reconnectText(std::optional<std::chrono::milliseconds> untilNextTry, bool trying);

// How long until the shown seconds change (at least 1 ms).
std::chrono::milliseconds untilReconnectTextChanges(std::chrono::milliseconds untilNextTry);

}  // namespace quarnel
