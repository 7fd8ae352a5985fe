#include "protocol/rpc_common.h"

#include <QUuid>

namespace quarnel {

using nlohmann::ordered_json;

const char* toWire(RPCContentType type) {
    switch (type) {
    case RPCContentType::procedure: return "procedure";
    case RPCContentType::event: return "event";
    }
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

std::string newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString(); }

std::string dumpCompact(const ordered_json& value) {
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
    ordered_json j = ordered_json::object();
    j["reqId"] = reqId;
    j["type"] = toWire(type);
    j["procedure"] = procedure;
    j["data"] = data;
    return dumpCompact(j);
}

RPCResponseWrapper RPCResponseWrapper::deserialize(std::string_view line) {
    ordered_json j;
    try {
        j = ordered_json::parse(line.begin(), line.end());
    } catch (const ordered_json::parse_error& e) {
        // The reason without the text itself: a line may carry secrets.
        throw RPCEnvelopeError("not valid JSON (byte " + std::to_string(e.byte) + ")");
    }
    if (!j.is_object()) throw RPCEnvelopeError("not a JSON object");

    RPCResponseWrapper r;
    const auto reqId = j.find("reqId");
    if (reqId == j.end() || !reqId->is_string()) throw RPCEnvelopeError("\"reqId\" is missing or not a string");
    r.reqId = reqId->get<std::string>();

    const auto type = j.find("type");
    std::optional<RPCContentType> t;
    if (type != j.end() && type->is_string()) t = rpcContentTypeFromWire(type->get_ref<const std::string&>());
    if (!t) throw RPCEnvelopeError("\"type\" is not \"procedure\" or \"event\"");
    r.type = *t;

    if (const auto data = j.find("data"); data != j.end()) r.data = std::move(*data);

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
        out += ",\"errorClass\":\"";
        out += toWire(*errorClass);
        out += '"';
    }
    out += '}';
    return out;
}

std::shared_ptr<const RPCResponseWrapper> readReceivedLine(const QString& line) {
    // The kept copy shares the line's buffer, so an equal data pointer means
    // the very same line, never a new one at a reused address.
    struct Last {
        QString line;
        std::shared_ptr<const RPCResponseWrapper> reading;
        std::string error;
    };
    thread_local Last last;
    if (last.line.isNull() || last.line.constData() != line.constData() || last.line.size() != line.size()) {
        last = Last{line, nullptr, {}};
        try {
            last.reading = std::make_shared<const RPCResponseWrapper>(RPCResponseWrapper::deserialize(line.toStdString()));
        } catch (const RPCEnvelopeError& e) {
            last.error = e.what();
        }
    }
    if (!last.reading) throw RPCEnvelopeError(last.error);
    return last.reading;
}

}  // namespace quarnel
