/*
 * Matches messages read from the transport to waiting callers, or passes them on as events.
 * invoke() files a slot under the request's reqId, sends and waits; _handleResponse() finds the
 * slot by the answer's reqId and completes it. Each handler skips envelopes of a type other than
 * its own. A disconnect fails the waiting calls in one channel and ends the stream in the other.
 */
#include "protocol/channel_desktop.h"

#include "runtime/log_text.h"

#include <stdexcept>

namespace quarnel {

using nlohmann::ordered_json;

namespace {

// Both channels read lines the same way; the second one's reader replaces
// the first one's, which is the same.
void readEnvelopes(RPCTransport& transport) { transport.setLineReader(std::make_unique<ResponseReader>()); }

// The reading of a received line with its envelope, or none (logged) when the
// line was refused.
const ReceivedEnvelope* envelopeIn(const std::any& message, const char* channel) {
    // The pointer form of any_cast gives null for another type instead of throwing. The result
    // points into `message` and must not outlive it.
    const auto* received = std::any_cast<ReceivedEnvelope>(&message);
    if (!received) {
        logError(logger(), std::string(channel) + ": dropping a message that is not a read line");
        return nullptr;
    }
    if (!received->response) {
        logError(logger(), std::string(channel) + ": dropping a malformed line: " + received->refusal);
        return nullptr;
    }
    return received;
}

}  // namespace

MethodChannelDesktop::MethodChannelDesktop(RPCTransport& transport, QObject* parent)
    : QObject(parent), transport_(transport) {
    readEnvelopes(transport_);
    transport_.onReceive(this, [this](const std::any& message) { _handleResponse(message); });
    transport_.onDisconnectFromServer(this, [this] {
        // Set before the calls fail, so a caller that reacts by calling again is refused instead
        // of waiting on a closed link.
        linkClosed_ = true;
        failAllPending();
    });
}

MethodChannelDesktop::~MethodChannelDesktop() { failAllPending(); }

QCoro::Task<ReceivedEnvelope> MethodChannelDesktop::invoke(std::string method, ordered_json data) {
    // In a coroutine this exception is kept in the task and reaches the caller when it awaits.
    if (linkClosed_) throw RPCLinkClosedError();
    const RPCRequestWrapper request = RPCRequestWrapper::make(std::move(method), std::move(data));
    OneShot<ReceivedEnvelope> slot;
    pending_.emplace(request.reqId, slot);  // before anything is sent
    // Told before the send, so the reader can know the procedure by the time the answer comes. A
    // method without a known procedure name is sent all the same, but its answer carries no typed
    // result.
    if (const auto procedure = rpcProcedureNameFromWire(request.procedure))
        transport_.tellLineReader(ExpectedAnswer{request.reqId, *procedure});
    transport_.send(QString::fromStdString(request.serialize()));
    // Only the slot is used after the wait: the channel may be gone by then.
    co_return co_await slot;
}

QCoro::Task<std::string> MethodChannelDesktop::invokeMethod(std::string method,
                                                            std::map<std::string, std::string> arguments) {
    const auto body = arguments.find("json_data");
    if (body == arguments.end()) throw std::invalid_argument("invokeMethod: arguments without \"json_data\"");
    // A parse error ends the call here, before a slot is filed or anything is sent.
    ordered_json data = ordered_json::parse(body->second);
    const ReceivedEnvelope answer = co_await invoke(std::move(method), std::move(data));
    // `response` is not null here: envelopeIn() drops refused lines, so a slot is completed only
    // with a readable envelope.
    co_return answer.response->resultText();
}

void MethodChannelDesktop::_handleResponse(const std::any& message) {
    const ReceivedEnvelope* received = envelopeIn(message, "MethodChannelDesktop");
    if (!received || received->response->type != RPCContentType::procedure) return;
    const RPCResponseWrapper* response = received->response.get();
    const auto it = pending_.find(response->reqId);
    if (it == pending_.end()) {
        // Unknown, or answered already: a caller is completed at most once.
        logError(logger(), "MethodChannelDesktop: Cannot find completer for reqId " + response->reqId + ", ignoring");
        return;
    }
    // Copied and erased before completing: the resumed caller may call invoke() again and change
    // pending_, which would make `it` unusable.
    auto slot = it->second;
    pending_.erase(it);
    slot.complete(*received);
}

void MethodChannelDesktop::failAllPending() {
    // The loop runs over a local map, so a failed caller may start or end other work on pending_
    // without disturbing it.
    auto pending = std::move(pending_);
    // A moved-from map is valid but not guaranteed to be empty.
    pending_.clear();
    for (auto& [id, slot] : pending) slot.fail(std::make_exception_ptr(RPCLinkClosedError()));
}

EventChannelDesktop::EventChannelDesktop(RPCTransport& transport, QObject* parent) : QObject(parent) {
    readEnvelopes(transport);
    transport.onReceive(this, [this](const std::any& message) { _handleRawEvent(message); });
    transport.onDisconnectFromServer(this, [this] { closeStream(); });
}

void EventChannelDesktop::_handleRawEvent(const std::any& message) {
    const ReceivedEnvelope* received = envelopeIn(message, "EventChannelDesktop");
    if (!received || received->response->type != RPCContentType::event || stream_.done_) return;
    Q_EMIT stream_.received(received->response->data);
}

void EventChannelDesktop::closeStream() {
    if (stream_.done_) return;
    // Set before the signal, so a listener asking isDone() sees true and a second disconnect emits
    // nothing.
    stream_.done_ = true;
    Q_EMIT stream_.done();
}

}  // namespace quarnel

#include "moc_channel_desktop.cpp"
