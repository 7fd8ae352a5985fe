/*
 * Reads sign-in answers from JSON and writes them back with the token masked. A single-sign-on
 * poll goes through the same sign-in parser once it holds a deciding member, and writes the
 * sign-in's own object, so both records share one layout.
 */
#include "records/platform_signin_response.h"

#include "errors/general_error.h"

namespace quarnel {

PlatformSigninResponse PlatformSigninResponse::fromJson(const Json& obj) {
    strict::requireObject(obj, "a sign-in result");
    PlatformSigninResponse r;
    // A value ends the reading: if "mfaId" is there too, it stays unset and mfaTypes stays empty.
    if (strict::present(obj, "value")) {
        r.value = strict::string(obj, "value");
        return r;
    }
    if (!strict::present(obj, "mfaId")) {
        throw GeneralError(QStringLiteral("Invalid signin response JSON: ") +
                           QString::fromStdString(obj.dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
    r.mfaId = strict::string(obj, "mfaId");
    r.mfaTypes = listDynamicToListString(strict::array(obj, "mfaTypes"));
    return r;
}

Json PlatformSigninResponse::toJson() const {
    Json out = Json::object();
    out["value"] = value ? Json(kRedactedValue) : Json(nullptr);
    out["mfaId"] = quarnel::toJson(mfaId);
    Json types = Json::array();
    for (const auto& t : mfaTypes) types.push_back(t.toStdString());
    out["mfaTypes"] = std::move(types);
    return out;
}

SSOGetTokenResponse SSOGetTokenResponse::fromJson(const Json& obj) {
    strict::requireObject(obj, "a single-sign-on poll answer");
    SSOGetTokenResponse r;
    // Tested first because the sign-in parser throws when neither member is set, which is the
    // normal state of a pending poll.
    if (strict::present(obj, "value") || strict::present(obj, "mfaId")) r.signin = PlatformSigninResponse::fromJson(obj);
    return r;
}

Json SSOGetTokenResponse::toJson() const {
    return signin ? signin->toJson() : Json::object();
}

}  // namespace quarnel
