/*
 * Maps route states and start modes to their wire names and back; unknown text gives nullopt,
 * leaving the caller to decide.
 */
#include "records/user_route_status.h"

#include <array>

namespace quarnel {

namespace {
// Position equals enumerator value, so entries must keep the order of UserRouteStatus.
constexpr std::array<const char*, 6> kStatuses = {"PENDING_START",  "ROUTE_ACTIVE", "PENDING_STOP",
                                                  "ROUTE_INACTIVE", "RECONNECTING", "RECONNECTING_WITH_KILLSW"};
}

const char* toWire(UserRouteStatus status) {
    return kStatuses.at(static_cast<std::size_t>(status));
}

std::optional<UserRouteStatus> userRouteStatusFromWire(std::string_view wire) {
    for (std::size_t i = 0; i < kStatuses.size(); ++i)
        if (wire == kStatuses[i]) return static_cast<UserRouteStatus>(i);
    return std::nullopt;
}

const char* toWire(QuarnelMode mode) {
    // Whatever is not privacy is written as "tunnel"; a third mode would need its own case here.
    return mode == QuarnelMode::privacy ? "privacy" : "tunnel";
}

std::optional<QuarnelMode> quarnelModeFromWire(std::string_view wire) {
    if (wire == "privacy") return QuarnelMode::privacy;
    if (wire == "tunnel") return QuarnelMode::tunnel;
    return std::nullopt;
}

}  // namespace quarnel
