#pragma once

#include "errors/json_reader.h"
#include "errors/quarnel_exception.h"
#include "errors/quarnel_sdk_error.h"

namespace quarnel {

// A failure of the service's network layer (error class "sdk").
class QuarnelSDKException : public QuarnelException {
public:
    QuarnelSDKException(QuarnelSDKError error, QString message);

    // From the "data" of an error response: "code" (integer; anything else
    // or an unknown code gives no_error) and "message" (else the code's name).
    // Throws JsonTypeError when "message" is present and not a string.
    static QuarnelSDKException fromJson(const Json& data);

    QuarnelSDKError error() const { return error_; }
    const QString& message() const { return message_; }

    // {"code":<value name>,"message":…}
    Json toJson() const;
    QString toString() const override;

private:
    QuarnelSDKError error_;
    QString message_;
};

}  // namespace quarnel
