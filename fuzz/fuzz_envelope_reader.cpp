// Any received line is either read or refused with RPCEnvelopeError, never a
// crash or another exception; a line that is read writes back its data.
#include "protocol/rpc_common.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quarnel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    try {
        const RPCResponseWrapper r = RPCResponseWrapper::deserialize(line);
        const auto back = nlohmann::ordered_json::parse(r.resultText());
        if (!back.is_object() || !back.contains("data")) std::abort();
        if (back.contains("errorClass") != r.errorClass.has_value()) std::abort();
    } catch (const RPCEnvelopeError&) {
    }
    // The shared reading used by the channels behaves the same on text.
    try {
        (void)readReceivedLine(QString::fromUtf8(line.data(), qsizetype(line.size())));
    } catch (const RPCEnvelopeError&) {
    }
    return 0;
}
