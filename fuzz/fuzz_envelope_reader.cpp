// The whole path of one received line through the client: decoding, the
// envelope reading both channels share, the result text of the procedure side
// and the event text of the event side, and what RPCClient makes of those.
// Every line is either read or refused with the errors the callers know,
// never a crash or another exception.
//
// Input: one leading byte, then the line. The byte's low bit picks the line's
// form (0: UTF-8 text, 1: UTF-16LE bytes as on the wire, which can hold lone
// surrogates); the rest of it picks the procedure the response answers.
#include "client/rpc_client.h"
#include "errors/general_error.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "errors/quarnel_service_error.h"
#include "protocol/rpc_common.h"
#include "runtime/utf16_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quarnel;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr int kProcedures = int(RPCProcedureName::do_platform_user_signup) + 1;

// What RPCClient does with a call's result text.
void clientReadsResult(RPCProcedureName procedure, const std::string& result) {
    try {
        const auto response = RPCClient::readResult(procedure, result);
        check(response != nullptr);
        (void)textForm(response->toJson());
        (void)dumpCompact(response->data);
    } catch (const QuarnelAPIException& e) {
        (void)e.toString();
    } catch (const QuarnelSDKException& e) {
        (void)e.toString();
    } catch (const QuarnelServiceError& e) {
        (void)e.toString();
    } catch (const GeneralError&) {
    } catch (const JsonTypeError&) {
    }
}

// What RPCClient does with an event's data text.
void clientReadsEvent(const std::string& dataJson) {
    try {
        if (const auto args = RPCClient::readRouteEvent(dataJson)) (void)args->toJson();
    } catch (const JsonTypeError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool utf16 = data[0] & 1;
    const auto procedure = RPCProcedureName((data[0] >> 1) % kProcedures);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;

    QString line;
    if (utf16) {
        Utf16LeDecoder decoder;
        line = decoder.decode(bytes, n);
    } else {
        line = QString::fromUtf8(bytes, qsizetype(n));
    }

    std::shared_ptr<const RPCResponseWrapper> message;
    try {
        message = readReceivedLine(line);
    } catch (const RPCEnvelopeError&) {
        return 0;
    }
    // The second channel gets the same reading.
    check(readReceivedLine(line) == message);

    if (message->type == RPCContentType::procedure) {
        const std::string result = message->resultText();
        const auto back = nlohmann::ordered_json::parse(result);
        check(back.is_object() && back.contains("data"));
        check(back.contains("errorClass") == message->errorClass.has_value());
        clientReadsResult(procedure, result);
    } else {
        clientReadsEvent(dumpCompact(message->data));
    }

    // Byte input of the reader alone (no QString detour): the same verdict
    // for UTF-8 text that survived decoding unchanged.
    if (!utf16 && line.toUtf8() == QByteArray(bytes, qsizetype(n))) {
        try {
            (void)RPCResponseWrapper::deserialize(std::string_view(bytes, n));
        } catch (const RPCEnvelopeError&) {
            std::abort();
        }
    }
    return 0;
}
