#pragma once

#include <optional>
#include <string_view>

namespace quarnel {

// State of one route; value names are the wire values. A missing route
// counts as ROUTE_INACTIVE.
enum class UserRouteStatus {
    PENDING_START,
    ROUTE_ACTIVE,
    PENDING_STOP,
    ROUTE_INACTIVE,
    RECONNECTING,
    RECONNECTING_WITH_KILLSW,
};

const char* toWire(UserRouteStatus status);
std::optional<UserRouteStatus> userRouteStatusFromWire(std::string_view wire);

// How a route is started.
enum class QuarnelMode { privacy, tunnel };

const char* toWire(QuarnelMode mode);
std::optional<QuarnelMode> quarnelModeFromWire(std::string_view wire);

}  // namespace quarnel
