/*
 * Finds the name or the value of a network-layer error by searching one table. The codes have
 * gaps, so they cannot serve as indexes.
 */
#include "errors/quarnel_sdk_error.h"

#include <array>
#include <utility>

namespace quarnel {

namespace {
using E = QuarnelSDKError;
// A value added to the enum needs a row here, or it is named "no_error" and its code is not
// recognised.
constexpr std::array<std::pair<E, const char*>, 14> kValues = {{
    {E::no_error, "no_error"},
    {E::system_error, "system_error"},
    {E::internal_error, "internal_error"},
    {E::os_error, "os_error"},
    {E::os_permission_error, "os_permission_error"},
    {E::io_error, "io_error"},
    {E::tcp_error, "tcp_error"},
    {E::protocol_error, "protocol_error"},
    {E::bad_response, "bad_response"},
    {E::no_response, "no_response"},
    {E::platform_error, "platform_error"},
    {E::platform_internal_error, "platform_internal_error"},
    {E::permission_error, "permission_error"},
    {E::platform_responded_error, "platform_responded_error"},
}};
}  // namespace

const char* nameOf(QuarnelSDKError error) {
    for (const auto& [value, name] : kValues)
        if (value == error) return name;
    return "no_error";
}

std::optional<QuarnelSDKError> quarnelSDKErrorFromCode(qint64 code) {
    // Widening the table value avoids narrowing the incoming code: 4294968296 would shrink to 1000
    // and pass for system_error.
    for (const auto& [value, name] : kValues)
        if (static_cast<qint64>(value) == code) return value;
    return std::nullopt;
}

}  // namespace quarnel
