#pragma once

#include "errors/json_reader.h"

namespace quarnel {

// A started single-sign-on session; the browser opens redirectUri.
struct SSOSession {
    QString ssoSessionId;
    QString type;
    QString redirectUri;

    // Strict: all three members must be strings.
    static SSOSession fromJSON(const Json& obj);
    // {"ssoSessionId":…,"type":…,"redirectUri":…}
    Json toJson() const;
};

}  // namespace quarnel
