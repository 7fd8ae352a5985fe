#pragma once

#include "errors/json_reader.h"
#include "errors/quarnel_api_error.h"
#include "errors/quarnel_exception.h"

namespace quarnel {

// An account-platform failure (error class "platform").
class QuarnelAPIException : public QuarnelException {
public:
    QuarnelAPIException(QuarnelAPIError error, QString message);

    // From the "data" of an error response: the code from "platform_code",
    // else "code" (unknown codes give ERR_UNKNOWN); the message from
    // "message" unless empty, else the human-readable text of the code.
    // Throws JsonTypeError when a code or message is not a string.
    static QuarnelAPIException fromJson(const Json& data);

    QuarnelAPIError error() const { return error_; }
    const QString& message() const { return message_; }

    // {"platform_code":…,"message":…}
    Json toJson() const;
    QString toString() const override;

private:
    QuarnelAPIError error_;
    QString message_;
};

}  // namespace quarnel
