#pragma once

#include <stdexcept>

namespace quarnel {

// start() could not open one of the service pipes.
class RPCTransportConnectError : public std::runtime_error {
public:
    RPCTransportConnectError() : std::runtime_error("RPCTransportConnectError: cannot open the service pipes") {}
};

// The link ended while a call was still waiting for its response.
class RPCLinkClosedError : public std::runtime_error {
public:
    RPCLinkClosedError() : std::runtime_error("RPCLinkClosedError: the link to the service was closed") {}
};

}  // namespace quarnel
