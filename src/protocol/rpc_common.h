#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarnel {

// Kind of a message; the value names are the wire values.
enum class RPCContentType { procedure, event };

// Present in a response only when the procedure failed.
enum class RPCErrorClass { platform, sdk, generic };

const char* toWire(RPCContentType type);
const char* toWire(RPCErrorClass errorClass);
std::optional<RPCContentType> rpcContentTypeFromWire(std::string_view wire);
std::optional<RPCErrorClass> rpcErrorClassFromWire(std::string_view wire);

// A received line that is not a valid envelope.
class RPCEnvelopeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects a received message may have. Far
// beyond any real message, yet shallow enough that every recursive walk over
// a value (dump, copy, comparison, record readers, log text) stays well
// within the stack.
inline constexpr int kMaxJsonDepth = 512;

// Parses received JSON text (UTF-8). Throws RPCEnvelopeError, naming only the
// reason and never the text, when it is not JSON, holds a number that does
// not fit, or nests deeper than kMaxJsonDepth.
nlohmann::ordered_json parseReceivedJson(std::string_view text);

// A fresh random version-4 UUID, 36 characters, lower case.
std::string newRequestId();

// Compact JSON text with non-ASCII characters written as themselves.
// Invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpCompact(const nlohmann::ordered_json& value);

struct RPCRequestWrapper {
    RPCContentType type = RPCContentType::procedure;
    std::string procedure;  // the procedure's wire name
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::string reqId;

    // A request with a fresh reqId.
    static RPCRequestWrapper make(std::string procedure, nlohmann::ordered_json data);

    // {"reqId":…,"type":"procedure","procedure":…,"data":…}
    std::string serialize() const;
};

struct RPCResponseWrapper {
    RPCContentType type = RPCContentType::procedure;
    std::string reqId;
    nlohmann::ordered_json data;
    std::optional<RPCErrorClass> errorClass;
    // Length of the text it was read from, in UTF-8 bytes (for log lines
    // that show only part of it).
    std::size_t lineBytes = 0;

    // Parses one received line (UTF-8). Throws RPCEnvelopeError when it is not
    // readable JSON (see parseReceivedJson), not an object, "reqId" is missing
    // or not a string, "type" is not a known wire value, or "errorClass" is
    // present, not null and not a known wire value.
    static RPCResponseWrapper deserialize(std::string_view line);

    // The result text handed to callers: {"data":…} or {"data":…,"errorClass":"…"}.
    std::string resultText() const;
};

}  // namespace quarnel
