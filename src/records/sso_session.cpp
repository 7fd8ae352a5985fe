/*
 * Converts a single-sign-on session between JSON and a record of three strings, using the same
 * member names both ways, so what toJson() writes fromJSON() can read back.
 */
#include "records/sso_session.h"

namespace quarnel {

SSOSession SSOSession::fromJSON(const Json& obj) {
    strict::requireObject(obj, "a single-sign-on session");
    SSOSession s;
    s.ssoSessionId = strict::string(obj, "ssoSessionId");
    s.type = strict::string(obj, "type");
    s.redirectUri = strict::string(obj, "redirectUri");
    return s;
}

Json SSOSession::toJson() const {
    Json out = Json::object();
    out["ssoSessionId"] = quarnel::toJson(ssoSessionId);
    out["type"] = quarnel::toJson(type);
    out["redirectUri"] = quarnel::toJson(redirectUri);
    return out;
}

}  // namespace quarnel
