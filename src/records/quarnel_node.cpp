/*
 * Maps node kinds to and from their wire names and reads nodes from JSON. A parsed node holds
 * picked-out fields beside the whole received object; toString() prints from the fields.
 */
#include "records/quarnel_node.h"

namespace quarnel {

const char* toWire(QuarnelNodeCompat compat) {
    switch (compat) {
    case QuarnelNodeCompat::farnode: return "farnode";
    case QuarnelNodeCompat::master: return "master";
    case QuarnelNodeCompat::pu: return "pu";
    }
    // Reached only by a value that is none of the enumerators.
    return "pu";
}

std::optional<QuarnelNodeCompat> quarnelNodeCompatFromWire(std::string_view wire) {
    // Searches through toWire(), so both directions share one spelling. A new kind must be added
    // to this list too, or its name is written but not recognised.
    for (auto c : {QuarnelNodeCompat::farnode, QuarnelNodeCompat::master, QuarnelNodeCompat::pu})
        if (wire == toWire(c)) return c;
    return std::nullopt;
}

QuarnelNode QuarnelNode::fromJson(const Json& obj) {
    strict::requireObject(obj, "a node");
    QuarnelNode node;
    node.id = strict::string(obj, "_id");
    node.masterCompatible = strict::boolean(obj, "masterCompatible");
    node.active = strict::boolean(strict::object(obj, "status"), "active");
    const Json& location = strict::object(obj, "location");
    node.country = strict::string(location, "country");
    node.address = strict::string(obj, "address");
    node.lat = strict::floating(location, "lat");
    node.lng = strict::floating(location, "lng");
    // A copy taken here: later changes to the fields do not show in toJson().
    node.rawData = obj;
    return node;
}

QString QuarnelNode::toString() const {
    Json out = Json::object();
    out["id"] = quarnel::toJson(id);
    out["address"] = quarnel::toJson(address);
    out["master"] = masterCompatible;
    out["active"] = active;
    out["country"] = quarnel::toJson(country);
    return textForm(out);
}

}  // namespace quarnel
