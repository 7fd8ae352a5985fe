/*
 * Writes the node choices for a route's positions as JSON and detects an address chosen twice.
 */
#include "records/quarnel_route_constraint.h"

#include <QSet>

namespace quarnel {

Json QuarnelNodeConstraint::toJson() const {
    Json out = Json::object();
    out["country"] = quarnel::toJson(country);
    out["ip"] = quarnel::toJson(ip);
    return out;
}

Json QuarnelRouteConstraint::toJson() const {
    Json out = Json::object();
    out["pu1"] = pu1.toJson();
    out["pu2"] = pu2.toJson();
    out["ps1"] = ps1.toJson();
    out["ps2"] = ps2.toJson();
    out["pr"] = pr.toJson();
    return out;
}

bool QuarnelRouteConstraint::hasDuplicatedNodes() const {
    QSet<QString> seen;
    for (const auto* slot : {&pu1, &pu2, &ps1, &ps2, &pr}) {
        if (!slot->ip) continue;
        if (seen.contains(*slot->ip)) return true;
        seen.insert(*slot->ip);
    }
    return false;
}

}  // namespace quarnel
