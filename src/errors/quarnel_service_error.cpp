/*
 * Carries the error text and stack of a failure inside the service, read from response data, and
 * renders both as JSON and as log text.
 */
#include "errors/quarnel_service_error.h"

namespace quarnel {

QuarnelServiceError::QuarnelServiceError(QString error, QString stack)
    : error_(std::move(error)), stack_(std::move(stack)) {
    // toString() reads the members, as the parameters have been moved from by now.
    setWhat(toString());
}

QuarnelServiceError QuarnelServiceError::fromJson(const Json& data) {
    strict::requireObject(data, "service error data");
    // The defaults replace absent or null members only; an empty string stays empty.
    return QuarnelServiceError(strict::optString(data, "error").value_or(QStringLiteral("Unknown error")),
                               strict::optString(data, "stack").value_or(QStringLiteral("Unknown stack trace")));
}

Json QuarnelServiceError::toJson() const {
    Json out = Json::object();
    out["error"] = quarnel::toJson(error_);
    out["stack"] = quarnel::toJson(stack_);
    return out;
}

QString QuarnelServiceError::toString() const {
    return textForm(toJson());
}

}  // namespace quarnel
