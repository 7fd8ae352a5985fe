/*
 * Turns a received line into an envelope and, for a success answer to an announced call, into a
 * typed response as well. take() files the procedure under its reqId; read() looks it up when the
 * answer comes and returns the bare envelope if there is none. Reading failures travel as data,
 * either a refusal text or a stored exception.
 */
#include "protocol/response_reader.h"

#include <new>

namespace quarnel {

ReceivedEnvelope readReceivedLine(const QString& line) {
    ReceivedEnvelope out;
    try {
        // Converting to UTF-8 would quietly replace a lone surrogate.
        if (!QStringView(line).isValidUtf16()) throw RPCEnvelopeError("not valid UTF-16 text (a lone surrogate)");
        out.response = std::make_shared<const RPCResponseWrapper>(RPCResponseWrapper::deserialize(line.toStdString()));
    } catch (const RPCEnvelopeError& e) {
        out.refusal = e.what();
    } catch (const std::bad_alloc&) {
        out.refusal = "too large to read";
    } catch (const std::exception&) {
        // A fixed text, since the exception's own message could quote the line.
        out.refusal = "not readable";
    }
    return out;
}

void ResponseReader::take(std::any note) {
    if (auto* expected = std::any_cast<ExpectedAnswer>(&note))
        expected_.insert_or_assign(std::move(expected->reqId), expected->procedure);
}

std::any ResponseReader::read(const QString& line) {
    ReceivedEnvelope received = readReceivedLine(line);
    const RPCResponseWrapper* response = received.response.get();
    if (!response || response->type != RPCContentType::procedure) return received;
    const auto expected = expected_.find(response->reqId);
    if (expected == expected_.end()) return received;
    const RPCProcedureName procedure = expected->second;
    expected_.erase(expected);  // a repeated answer is not read again
    // The entry is already gone by now, so error answers leave nothing behind in expected_.
    if (response->errorClass) return received;
    auto result = std::make_shared<ProcedureResult>();
    try {
        result->response = parseRPCResponse(procedure, response->data);
    } catch (...) {
        // Kept beside the intact envelope, so the caller still gets its answer and can raise the
        // error itself.
        result->error = std::current_exception();
    }
    received.result = std::move(result);
    return received;
}

}  // namespace quarnel
