/*
 * Builds the platform exception from response data and writes it back as JSON. The same JSON feeds
 * toString(), whose text the constructor stores for what().
 */
#include "errors/quarnel_api_exception.h"

#include "errors/human_readable_error.h"

namespace quarnel {

QuarnelAPIException::QuarnelAPIException(QuarnelAPIError error, QString message)
    : error_(error), message_(std::move(message)) {
    // Runs after the members are set, since toString() reads them.
    setWhat(toString());
}

QuarnelAPIException QuarnelAPIException::fromJson(const Json& data) {
    strict::requireObject(data, "platform error data");
    // Stays empty when both members are absent or null; an empty code matches no wire name and so
    // becomes ERR_UNKNOWN.
    QString code;
    if (strict::present(data, "platform_code"))
        code = strict::string(data, "platform_code");
    else if (strict::present(data, "code"))
        code = strict::string(data, "code");
    const QuarnelAPIError error =
        quarnelAPIErrorFromWire(code.toStdString()).value_or(QuarnelAPIError::ERR_UNKNOWN);

    QString message;
    if (strict::present(data, "message")) message = strict::string(data, "message");
    if (message.isEmpty()) message = getHumanReableError(error);
    return QuarnelAPIException(error, message);
}

Json QuarnelAPIException::toJson() const {
    Json out = Json::object();
    out["platform_code"] = toWire(error_);
    // The qualifier is needed because the member toJson() hides the free functions of that name.
    out["message"] = quarnel::toJson(message_);
    return out;
}

QString QuarnelAPIException::toString() const {
    return textForm(toJson());
}

}  // namespace quarnel
