/*
 * Converts routes and route status events between JSON and records. Both readers take the status
 * through readUserRouteStatus, so an unknown name fails a route and an event alike.
 */
#include "records/quarnel_route.h"

namespace quarnel {

// Checks in two steps: the member must be a string, then the string must match a wire name
// exactly. "ROUTE_ACTIVE" gives its enumerator, "route_active" throws.
UserRouteStatus readUserRouteStatus(const Json& obj, std::string_view key) {
    const QString text = strict::string(obj, key);
    const auto status = userRouteStatusFromWire(text.toStdString());
    if (!status) throw JsonTypeError("\"" + std::string(key) + "\" names no route status: " + text.toStdString());
    return *status;
}

QuarnelRoute QuarnelRoute::fromJson(const Json& obj) {
    strict::requireObject(obj, "a route");
    QuarnelRoute route;
    route.id = strict::integer(obj, "id");
    route.pu1 = strict::optString(obj, "pu1");
    route.pu2 = strict::optString(obj, "pu2");
    route.ps1 = strict::optString(obj, "ps1");
    route.ps2 = strict::optString(obj, "ps2");
    route.pr = strict::optString(obj, "pr");
    route.status = readUserRouteStatus(obj, "status");
    // A service that is present is read strictly, so a bad member inside it fails the whole route.
    if (strict::present(obj, "service")) route.service = QuarnelTenantAccess::fromJson(obj.at("service"));
    return route;
}

Json QuarnelRoute::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["pu1"] = quarnel::toJson(pu1);
    out["pu2"] = quarnel::toJson(pu2);
    out["ps1"] = quarnel::toJson(ps1);
    out["ps2"] = quarnel::toJson(ps2);
    out["pr"] = quarnel::toJson(pr);
    out["status"] = toWire(status);
    // The service goes out as the object it was read from, unlike the route, which is rebuilt from
    // its fields.
    out["service"] = service ? service->toJson() : Json(nullptr);
    return out;
}

UserRouteEventArgs UserRouteEventArgs::fromJson(const Json& obj) {
    strict::requireObject(obj, "a route event");
    UserRouteEventArgs args;
    args.routeId = strict::integer(obj, "routeId");
    args.status = readUserRouteStatus(obj, "status");
    return args;
}

Json UserRouteEventArgs::toJson() const {
    Json out = Json::object();
    // A fixed tag for the receiver; fromJson does not read it.
    out["type"] = "UserRouteStatus";
    out["routeId"] = routeId;
    out["status"] = toWire(status);
    return out;
}

}  // namespace quarnel
