#pragma once

#include <QString>

namespace quarnel {

// How a press on Connect or Disconnect (the privacy route or a tunnel)
// ended; the view that pressed chooses what to show.
struct RouteOutcome {
    enum class Kind {
        sent,             // the service took the request
        ignored,          // a press was already in flight: nothing sent
        closing,          // the application is closing: no start goes out
        duplicatedNodes,  // the chosen nodes repeat: nothing sent
        refused,          // the service refused the start: `message`
        unknownError,     // a tunnel start failed without the service's reason
        failed,           // the request failed (link closed...): `message`
    };
    Kind kind = Kind::sent;
    QString message;
};

}  // namespace quarnel
