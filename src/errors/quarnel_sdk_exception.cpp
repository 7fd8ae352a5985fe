/*
 * Builds the network-layer exception from response data, lenient about the code but strict about
 * the message type. Its JSON form, which also gives the text for what(), carries the code's name
 * instead of its number, so fromJson() would not recover the code from it.
 */
#include "errors/quarnel_sdk_exception.h"

namespace quarnel {

QuarnelSDKException::QuarnelSDKException(QuarnelSDKError error, QString message)
    : error_(error), message_(std::move(message)) {
    setWhat(toString());
}

QuarnelSDKException QuarnelSDKException::fromJson(const Json& data) {
    strict::requireObject(data, "network-layer error data");
    // Holds for a missing, non-integer, too large or unknown code; even 1030.0 ends here, being a
    // float.
    QuarnelSDKError error = QuarnelSDKError::no_error;
    auto code = data.find("code");
    if (code != data.end() && code->is_number_integer()) {
        const bool fitsSigned = !code->is_number_unsigned() ||
                                code->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
        if (fitsSigned)
            error = quarnelSDKErrorFromCode(code->get<std::int64_t>()).value_or(QuarnelSDKError::no_error);
    }
    // A missing message with code 1031 becomes "tcp_error", while an empty string is kept.
    QString message = strict::present(data, "message") ? strict::string(data, "message")
                                                        : QString::fromLatin1(nameOf(error));
    return QuarnelSDKException(error, message);
}

Json QuarnelSDKException::toJson() const {
    Json out = Json::object();
    out["code"] = nameOf(error_);
    out["message"] = quarnel::toJson(message_);
    return out;
}

QString QuarnelSDKException::toString() const {
    return textForm(toJson());
}

}  // namespace quarnel
