#pragma once

#include "protocol/response_reader.h"
#include "protocol/rpc_common.h"
#include "runtime/one_shot.h"
#include "runtime/rpc_transport.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <map>
#include <string>
#include <unordered_map>

namespace quarnel {

// Procedure calls over the transport: wraps each call in a request envelope
// with a fresh reqId and completes the caller when the response with that
// reqId arrives. The transport is not owned and must outlive the channel.
//
// Both channels set a ResponseReader as their transport's line reader, so a
// line arrives read: parsed once, on the reader thread, and both channels
// look at that one reading. The channel tells the reader which procedure each
// call is, so that a success answer arrives read as its typed response too.
//
// Error responses are not raised here: the caller gets the response as
// received (errorClass and data) and turns it into its typed exception.
// When the link ends, or the channel is destroyed, every call still waiting
// fails with RPCLinkClosedError.
class MethodChannelDesktop : public QObject {
    Q_OBJECT
public:
    explicit MethodChannelDesktop(RPCTransport& transport, QObject* parent = nullptr);
    ~MethodChannelDesktop() override;

    // `arguments` holds one entry, "json_data": the JSON text of the request
    // body. Result: the JSON text {"data":…} or {"data":…,"errorClass":"…"}.
    // Throws nlohmann::json::parse_error for bad "json_data", std::invalid_argument
    // when it is missing, RPCLinkClosedError when the link ends first.
    QCoro::Task<std::string> invokeMethod(std::string method, std::map<std::string, std::string> arguments);

    // The same call with the body as JSON and the answer as it was read as
    // result: the envelope, and for a success answer to a known procedure its
    // typed result. Nothing is written out and read again.
    QCoro::Task<ReceivedEnvelope> invoke(std::string method, nlohmann::ordered_json data);

    std::size_t pendingCount() const { return pending_.size(); }

private:
    void _handleResponse(const std::any& message);
    void failAllPending();

    RPCTransport& transport_;
    std::unordered_map<std::string, OneShot<ReceivedEnvelope>> pending_;
    bool linkClosed_ = false;
};

// A broadcast stream of event data: any number of listeners, nothing buffered
// (late listeners miss earlier events), ends once with done().
class RPCEventStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isDone() const { return done_; }

Q_SIGNALS:
    // One event's "data", as it was read.
    void received(const nlohmann::ordered_json& data);
    void done();

private:
    friend class EventChannelDesktop;
    bool done_ = false;
};

// Picks the event messages out of the incoming lines.
class EventChannelDesktop : public QObject {
    Q_OBJECT
public:
    explicit EventChannelDesktop(RPCTransport& transport, QObject* parent = nullptr);

    // The event stream; emits done() when the transport reports a disconnect.
    RPCEventStream* receiveBroadcastStream() { return &stream_; }

private:
    void _handleRawEvent(const std::any& message);
    void closeStream();

    RPCEventStream stream_;
};

}  // namespace quarnel
