#pragma once

#include <QtGlobal>

#include <optional>

namespace quarnel {

// Failures of the service's network layer. The integer code travels on the
// wire; the value name is used in text forms.
enum class QuarnelSDKError : int {
    no_error = 0,
    system_error = 1000,
    internal_error = 1010,
    os_error = 1020,
    os_permission_error = 1021,
    io_error = 1030,
    tcp_error = 1031,
    protocol_error = 2000,
    bad_response = 2010,
    no_response = 2020,
    platform_error = 3000,
    platform_internal_error = 3010,
    permission_error = 3020,
    platform_responded_error = 3030,
};

const char* nameOf(QuarnelSDKError error);
inline int codeOf(QuarnelSDKError error) { return static_cast<int>(error); }
std::optional<QuarnelSDKError> quarnelSDKErrorFromCode(qint64 code);

}  // namespace quarnel
