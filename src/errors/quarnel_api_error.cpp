/*
 * Maps platform error codes to their wire names and back through one table, in which the position
 * of a name is the numeric value of its code.
 */
#include "errors/quarnel_api_error.h"

#include <array>

namespace quarnel {

namespace {
// Order must follow the enum: ERR_AUTH_REQUIRED has value 4 and sits at index 4. A swapped pair
// would still compile and mislabel both codes.
constexpr std::array<const char*, 17> kNames = {
    "ERR_UNKNOWN",
    "ERR_VALIDATION",
    "ERR_EDIT_FORBIDDEN_FIELD",
    "ERR_USER_NOT_PERMITTED",
    "ERR_AUTH_REQUIRED",
    "ERR_MFA_INVALID",
    "ERR_MFA_EXPIRED",
    "ERR_NODE_NOT_FOUND",
    "ERR_USER_NOT_FOUND",
    "ERR_USER_ALREADY_EXIST",
    "ERR_USER_NOT_VERIFIED",
    "ERR_USER_EMAIL_PASSWORD_INCORRECT",
    "ERR_USER_NOT_ACCEPTED_TERMS",
    "ERR_NETWORK",
    "ERR_NOT_ENOUGH_NODES",
    "ERR_SSO_NOT_CONFIGURED",
    "ERR_SSO_SESSION_INVALID",
};
}  // namespace

const char* toWire(QuarnelAPIError error) {
    return kNames.at(static_cast<std::size_t>(error));
}

// The match is exact and case-sensitive; an empty string finds nothing.
std::optional<QuarnelAPIError> quarnelAPIErrorFromWire(std::string_view wire) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (wire == kNames[i]) return static_cast<QuarnelAPIError>(i);
    return std::nullopt;
}

}  // namespace quarnel
