#pragma once

#include "protocol/rpc_procedures.h"

#include <chrono>
#include <optional>

namespace quarnel {

// How long a call of each procedure waits for its answer before it fails
// with RPCDeadlineError. Generous: long enough for the service's own work
// on the network; none for a call that waits on the user (a single sign-on
// poll may be held until the user has finished in the browser).
class CallDeadlines {
public:
    using Limit = std::optional<std::chrono::milliseconds>;

    static Limit defaultFor(RPCProcedureName procedure);
    // The deadline in force: the default unless set.
    static Limit of(RPCProcedureName procedure);
    // Replaces the deadline of `procedure` for this process (tests, tools).
    static void set(RPCProcedureName procedure, Limit limit);
    static void resetAll();
};

}  // namespace quarnel
