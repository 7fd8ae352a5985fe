/*
 * Reads a service access from JSON, keeping the received object beside the extracted fields, and
 * prints a summary built from those fields.
 */
#include "records/quarnel_tenant_access.h"

namespace quarnel {

QuarnelTenantAccess QuarnelTenantAccess::fromJson(const Json& obj) {
    strict::requireObject(obj, "a service access");
    QuarnelTenantAccess access;
    access.id = strict::string(obj, "_id");
    access.nickname = strict::string(obj, "nickname");
    access.publicIP = strict::string(obj, "publicIP");
    // The URI reader gets the whole access object, because it picks between "localURIs" and
    // "localIP" itself. "localIP" is still required below, even when "localURIs" supplied the
    // address.
    access.localURI = QuarnelURI::fromJSON(obj);
    access.active = strict::boolean(strict::object(obj, "status"), "active");
    access.tenantName = strict::string(strict::object(obj, "tenant"), "name");
    access.localIP = strict::string(obj, "localIP");
    // Kept whole so that members with no field here survive in toJson().
    access.rawData = obj;
    return access;
}

QString QuarnelTenantAccess::toString() const {
    Json out = Json::object();
    out["id"] = quarnel::toJson(id);
    out["nickname"] = quarnel::toJson(nickname);
    out["publicIP"] = quarnel::toJson(publicIP);
    out["localURI"] = quarnel::toJson(localURI.toString());
    out["tenantName"] = quarnel::toJson(tenantName);
    out["active"] = active;
    out["localIP"] = quarnel::toJson(localIP);
    return textForm(out);
}

}  // namespace quarnel
