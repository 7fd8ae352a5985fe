#pragma once

#include "records/quarnel_uri.h"

namespace quarnel {

// One service the user may reach through a tunnel; also the service of a
// tunnel route. rawData is sent back unchanged to start its tunnel.
class QuarnelTenantAccess {
public:
    QString id;
    QString nickname;
    QString publicIP;
    QuarnelURI localURI;
    bool active = false;
    QString tenantName;
    QString localIP;
    Json rawData = Json::object();

    // Strict: "_id", "nickname", "publicIP", the local URI, "status"."active",
    // "tenant"."name", "localIP".
    static QuarnelTenantAccess fromJson(const Json& obj);

    Json toJson() const { return rawData; }
    QString toString() const;
};

}  // namespace quarnel
