#pragma once

#include "errors/json_reader.h"

#include <QStringList>

#include <optional>

namespace quarnel {

// The result of a sign-in step: signed in (value) or a second factor asked for (mfaId).
struct PlatformSigninResponse {
    // Written in place of the value, so no token can reach a log through this record.
    static constexpr const char* kRedactedValue = "token_is_redacted_when_sent_to_app";

    std::optional<QString> value;
    std::optional<QString> mfaId;
    QStringList mfaTypes;

    // Throws GeneralError("Invalid signin response JSON: …") when neither
    // "value" nor "mfaId" is set, JsonTypeError on wrong member types.
    static PlatformSigninResponse fromJson(const Json& obj);
    // {"value":<redaction marker or null>,"mfaId":…,"mfaTypes":[…]}
    Json toJson() const;
};

// One poll of a single-sign-on session; no signin means "not yet".
struct SSOGetTokenResponse {
    std::optional<PlatformSigninResponse> signin;

    static SSOGetTokenResponse fromJson(const Json& obj);
    // The sign-in result's object, or {} when there is none.
    Json toJson() const;
};

}  // namespace quarnel
