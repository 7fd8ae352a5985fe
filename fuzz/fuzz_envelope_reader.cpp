// The whole path of one received line through the client: decoding, the
// reading both channels share (the transport's line reader: the envelope and,
// for an answer to a call, its typed response), the result text of the
// procedure side, the log text of either side, and what RPCClient makes of
// the envelope. Every line is either read or refused with the errors the
// callers know, never a crash or another exception.
//
// Input: one leading byte, then the line. The byte's low bit picks the line's
// form (0: UTF-8 text, 1: UTF-16LE bytes as on the wire, which can hold lone
// surrogates); the rest of it picks the procedure the response answers.
#include "client/rpc_client.h"
#include "errors/general_error.h"
#include "errors/quarnel_api_exception.h"
#include "errors/quarnel_sdk_exception.h"
#include "errors/quarnel_service_error.h"
#include "protocol/json_log_writer.h"
#include "protocol/response_reader.h"
#include "protocol/rpc_common.h"
#include "runtime/utf16_decoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quarnel;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr int kProcedures = int(RPCProcedureName::do_platform_user_signup) + 1;

// What RPCClient does with a call's response on its own thread; true when
// it reads as a typed response.
bool clientReadsResult(RPCProcedureName procedure, const RPCResponseWrapper& envelope) {
    try {
        const auto response = RPCClient::readResult(procedure, envelope);
        check(response != nullptr);
        (void)textForm(response->toJson());
        (void)dumpCompact(response->data);
        return true;
    } catch (const QuarnelAPIException& e) {
        (void)e.toString();
    } catch (const QuarnelSDKException& e) {
        (void)e.toString();
    } catch (const QuarnelServiceError& e) {
        (void)e.toString();
    } catch (const GeneralError&) {
    } catch (const JsonTypeError&) {
    }
    return false;
}

// The reader thread's typed reading of an expected answer: there for success
// answers only, with the verdict RPCClient::readResult has, and only once
// for a reqId.
void readerReadsAnswer(const QString& line, const RPCResponseWrapper& message, RPCProcedureName procedure,
                       bool clientRead) {
    ResponseReader reader;
    reader.take(ExpectedAnswer{message.reqId, procedure});
    const auto read = std::any_cast<ReceivedEnvelope>(reader.read(line));
    check(read.response != nullptr);
    check((read.result != nullptr) == !message.errorClass.has_value());
    if (read.result) {
        check((read.result->response != nullptr) == clientRead);
        check((read.result->error != nullptr) == !clientRead);
    }
    check(!std::any_cast<ReceivedEnvelope>(reader.read(line)).result);
}

// What RPCClient does with an event's data.
void clientReadsEvent(const nlohmann::ordered_json& data) {
    try {
        if (const auto args = RPCClient::readRouteEvent(data)) (void)args->toJson();
    } catch (const JsonTypeError&) {
    }
}

// The log text of a message's data: within its budget, valid UTF-8, masked
// or not; when nothing was cut, the unmasked text is the whole data as dumped.
void logTextStaysBounded(const nlohmann::ordered_json& data) {
    static constexpr std::array<std::string_view, 1> kMasked{"value"};
    constexpr std::size_t kBudget = 256;
    for (const bool masked : {false, true}) {
        JsonLogWriter writer(kBudget, masked ? std::span<const std::string_view>(kMasked) : std::span<const std::string_view>(), "#");
        writer.raw("{\"data\":").value(data).raw("}");
        check(writer.text().size() <= kBudget);
        check(QString::fromStdString(writer.text()).toStdString() == writer.text());
        if (!masked && !writer.cut()) check(writer.text() == "{\"data\":" + dumpCompact(data) + "}");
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

    const ReceivedEnvelope read = readReceivedLine(line);
    check(read.response ? read.refusal.empty() : !read.refusal.empty());
    if (!read.response) return 0;
    const RPCResponseWrapper& message = *read.response;

    logTextStaysBounded(message.data);
    if (message.type == RPCContentType::procedure) {
        const std::string result = message.resultText();
        const auto back = nlohmann::ordered_json::parse(result);
        check(back.is_object() && back.contains("data"));
        check(back.contains("errorClass") == message.errorClass.has_value());
        readerReadsAnswer(line, message, procedure, clientReadsResult(procedure, message));
    } else {
        clientReadsEvent(message.data);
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
