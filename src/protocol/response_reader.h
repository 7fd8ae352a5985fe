#pragma once

#include "protocol/rpc_common.h"
#include "protocol/rpc_procedures.h"
#include "runtime/rpc_transport.h"

#include <QString>

#include <any>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

namespace quarnel {

// A call's success answer read as its procedure's response.
struct ProcedureResult {
    std::unique_ptr<IProcedureResponse> response;  // none when the reading failed
    std::exception_ptr error;                      // why: JsonTypeError or GeneralError
};

// One received line as the transport's reader thread read it. Both channels
// get the same reading.
struct ReceivedEnvelope {
    std::shared_ptr<const RPCResponseWrapper> response;  // none when refused
    std::string refusal;                                 // names no text of the line
    // For a success answer to a call the reader was told of: its typed
    // result, for that call's caller alone (who takes the response out).
    std::shared_ptr<ProcedureResult> result;
};

// Reads one received line's envelope. Refuses what RPCResponseWrapper::
// deserialize refuses, text that is not valid UTF-16 (a lone surrogate) and a
// line too large to read; never throws.
ReceivedEnvelope readReceivedLine(const QString& line);

// Tells the ResponseReader which procedure the answer with `reqId` answers.
struct ExpectedAnswer {
    std::string reqId;
    RPCProcedureName procedure;
};

// The line reader the channels set on their transport: runs on its reader
// thread, so that even a large answer reaches the owning thread ready to use.
// A success answer to an expected call is read as its procedure's response
// there too. Error answers are raised where they are handled, on the owning
// thread: their texts come from the translation catalogue, which is that
// thread's.
class ResponseReader : public LineReader {
public:
    std::any read(const QString& line) override;  // a ReceivedEnvelope
    void take(std::any note) override;            // an ExpectedAnswer

private:
    std::unordered_map<std::string, RPCProcedureName> expected_;
};

}  // namespace quarnel
