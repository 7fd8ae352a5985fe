#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace quarnel {

// A call had no answer within its deadline: the service took it and stays
// silent. The call is given up; an answer that still comes is ignored.
class RPCDeadlineError : public std::runtime_error {
public:
    RPCDeadlineError(const std::string& procedure, std::chrono::milliseconds limit)
        : std::runtime_error("RPCDeadlineError: " + procedure + " had no answer within " + std::to_string(limit.count()) +
                             " ms") {}
};

}  // namespace quarnel
