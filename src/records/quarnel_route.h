#pragma once

#include "records/quarnel_tenant_access.h"
#include "records/user_route_status.h"

#include <optional>

namespace quarnel {

// One route the service maintains: a privacy route (node positions set) or a
// tunnel (service set).
class QuarnelRoute {
public:
    qint64 id = -1;
    std::optional<QString> pu1;
    std::optional<QString> pu2;
    std::optional<QString> ps1;
    std::optional<QString> ps2;
    std::optional<QString> pr;
    UserRouteStatus status = UserRouteStatus::PENDING_START;
    std::optional<QuarnelTenantAccess> service;

    // Strict: "id" integer, positions string or null/absent, "status" must
    // name a status, "service" null/absent or a service access object.
    static QuarnelRoute fromJson(const Json& obj);
    // "id", "pu1", "pu2", "ps1", "ps2", "pr", "status", "service" (null when none).
    Json toJson() const;
    QString toString() const { return textForm(toJson()); }
};

// Reads a status name; throws JsonTypeError when it is no string or names no status.
UserRouteStatus readUserRouteStatus(const Json& obj, std::string_view key);

// One status change, delivered through RPCClient::userRouteStatusEvent.
struct UserRouteEventArgs {
    qint64 routeId = -1;
    UserRouteStatus status = UserRouteStatus::PENDING_START;

    static UserRouteEventArgs fromJson(const Json& obj);
    // {"type":"UserRouteStatus","routeId":…,"status":…}
    Json toJson() const;
    bool operator==(const UserRouteEventArgs&) const = default;
};

}  // namespace quarnel
