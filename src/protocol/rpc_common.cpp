/*
 * Turns request and response envelopes into one-line JSON text and back. An outgoing request gets
 * a fresh id when it is made and is then written through dumpCompact. A received line goes the
 * other way: its nesting is measured before the parser runs, and the envelope's members are then
 * checked in turn, so malformed input surfaces as RPCEnvelopeError. The functions to and from wire
 * text are two directions of one mapping, so a new enumerator needs an entry in both.
 */
#include "protocol/rpc_common.h"

#include <QUuid>

#include <string>

namespace quarnel {

using nlohmann::ordered_json;

const char* toWire(RPCContentType type) {
    switch (type) {
    case RPCContentType::procedure: return "procedure";
    case RPCContentType::event: return "event";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast. The empty
    // string is no wire value, so reading it back gives nullopt.
    return "";
}

const char* toWire(RPCErrorClass errorClass) {
    switch (errorClass) {
    case RPCErrorClass::platform: return "platform";
    case RPCErrorClass::sdk: return "sdk";
    case RPCErrorClass::generic: return "generic";
    }
    return "";
}

// The match is exact and case-sensitive: "Event" gives nullopt, and the caller decides whether
// that is an error.
std::optional<RPCContentType> rpcContentTypeFromWire(std::string_view wire) {
    if (wire == "procedure") return RPCContentType::procedure;
    if (wire == "event") return RPCContentType::event;
    return std::nullopt;
}

std::optional<RPCErrorClass> rpcErrorClassFromWire(std::string_view wire) {
    if (wire == "platform") return RPCErrorClass::platform;
    if (wire == "sdk") return RPCErrorClass::sdk;
    if (wire == "generic") return RPCErrorClass::generic;
    return std::nullopt;
}

// WithoutBraces drops the two enclosing braces, which takes the text from 38 characters to 36.
std::string newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString(); }

std::string dumpCompact(const ordered_json& value) {
    // An indent of -1 selects the one-line form. Line breaks inside strings are still escaped, so
    // the result holds no raw newline.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

RPCRequestWrapper RPCRequestWrapper::make(std::string procedure, ordered_json data) {
    RPCRequestWrapper r;
    r.procedure = std::move(procedure);
    r.data = std::move(data);
    r.reqId = newRequestId();
    return r;
}

std::string RPCRequestWrapper::serialize() const {
    // An ordered object writes its members in the order they are first assigned below.
    ordered_json j = ordered_json::object();
    j["reqId"] = reqId;
    j["type"] = toWire(type);
    j["procedure"] = procedure;
    j["data"] = data;
    return dumpCompact(j);
}

namespace {

// Whether the arrays and objects of `text` nest deeper than `limit`. Brackets
// inside strings do not count. Checked before parsing, so that no value
// deeper than that is ever built.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so the quote in "a\"["
            // does not end the string and its bracket stays uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[" passes and the third bracket of "[[[" returns true at once.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            // Bracket kinds are not matched and depth may drop below zero. That does no harm, as
            // the parser stops at the first stray bracket and builds nothing after it.
            --depth;
        }
    }
    return false;
}

}  // namespace

ordered_json parseReceivedJson(std::string_view text) {
    if (nestsDeeperThan(text, kMaxJsonDepth))
        throw RPCEnvelopeError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // The reasons leave out the text itself (nlohmann's messages quote it):
    // a line may carry secrets.
    try {
        return ordered_json::parse(text.begin(), text.end());
    } catch (const ordered_json::parse_error& e) {
        throw RPCEnvelopeError("not valid JSON (byte " + std::to_string(e.byte) + ")");
    } catch (const ordered_json::out_of_range&) {
        // Raised for a number such as 1e999, which no double can hold.
        throw RPCEnvelopeError("a number is out of range");
    } catch (const ordered_json::exception& e) {
        // The base class has to come last, or it would catch the two more specific errors above.
        throw RPCEnvelopeError("not readable JSON (error " + std::to_string(e.id) + ")");
    }
}

RPCResponseWrapper RPCResponseWrapper::deserialize(std::string_view line) {
    ordered_json j = parseReceivedJson(line);
    if (!j.is_object()) throw RPCEnvelopeError("not a JSON object");

    RPCResponseWrapper r;
    r.lineBytes = line.size();
    const auto reqId = j.find("reqId");
    if (reqId == j.end() || !reqId->is_string()) throw RPCEnvelopeError("\"reqId\" is missing or not a string");
    r.reqId = reqId->get<std::string>();

    const auto type = j.find("type");
    std::optional<RPCContentType> t;
    // A "type" that is missing, not a string or unknown leaves t empty, so one check covers all
    // three.
    if (type != j.end() && type->is_string()) t = rpcContentTypeFromWire(type->get_ref<const std::string&>());
    if (!t) throw RPCEnvelopeError("\"type\" is not \"procedure\" or \"event\"");
    r.type = *t;

    // Moved out of j to spare a copy of a large body. Without "data" the member stays JSON null.
    if (const auto data = j.find("data"); data != j.end()) r.data = std::move(*data);

    // An explicit null counts as no error class, the same as a missing member.
    if (const auto ec = j.find("errorClass"); ec != j.end() && !ec->is_null()) {
        std::optional<RPCErrorClass> c;
        if (ec->is_string()) c = rpcErrorClassFromWire(ec->get_ref<const std::string&>());
        if (!c) throw RPCEnvelopeError("\"errorClass\" is not a known error class");
        r.errorClass = c;
    }
    return r;
}

std::string RPCResponseWrapper::resultText() const {
    // Written by hand so a large body is dumped once, not copied into a new object.
    std::string out = "{\"data\":";
    out += dumpCompact(data);
    if (errorClass) {
        // The wire names hold nothing that needs escaping, so they can go between quotes as they
        // are: {} with sdk gives {"data":{},"errorClass":"sdk"}.
        out += ",\"errorClass\":\"";
        out += toWire(*errorClass);
        out += '"';
    }
    out += '}';
    return out;
}

}  // namespace quarnel
