#include "protocol/channel_desktop.h"

#include "runtime/log_text.h"

#include <stdexcept>

namespace quarnel {

using nlohmann::ordered_json;

MethodChannelDesktop::MethodChannelDesktop(RPCTransport& transport, QObject* parent)
    : QObject(parent), transport_(transport) {
    transport_.onReceive(this, [this](const QString& line) { _handleResponse(line); });
    transport_.onDisconnectFromServer(this, [this] {
        linkClosed_ = true;
        failAllPending();
    });
}

MethodChannelDesktop::~MethodChannelDesktop() { failAllPending(); }

QCoro::Task<RPCResponseWrapper> MethodChannelDesktop::invoke(std::string method, ordered_json data) {
    if (linkClosed_) throw RPCLinkClosedError();
    const RPCRequestWrapper request = RPCRequestWrapper::make(std::move(method), std::move(data));
    OneShot<RPCResponseWrapper> slot;
    pending_.emplace(request.reqId, slot);  // before anything is sent
    transport_.send(QString::fromStdString(request.serialize()));
    // Only the slot is used after the wait: the channel may be gone by then.
    co_return co_await slot;
}

QCoro::Task<std::string> MethodChannelDesktop::invokeMethod(std::string method,
                                                            std::map<std::string, std::string> arguments) {
    const auto body = arguments.find("json_data");
    if (body == arguments.end()) throw std::invalid_argument("invokeMethod: arguments without \"json_data\"");
    ordered_json data = ordered_json::parse(body->second);
    const RPCResponseWrapper response = co_await invoke(std::move(method), std::move(data));
    co_return response.resultText();
}

void MethodChannelDesktop::_handleResponse(const QString& line) {
    std::shared_ptr<const RPCResponseWrapper> response;
    try {
        response = readReceivedLine(line);
    } catch (const RPCEnvelopeError& e) {
        logError(logger(), std::string("MethodChannelDesktop: dropping a malformed line: ") + e.what());
        return;
    }
    if (response->type != RPCContentType::procedure) return;
    const auto it = pending_.find(response->reqId);
    if (it == pending_.end()) {
        // Unknown, or answered already: a caller is completed at most once.
        logError(logger(), "MethodChannelDesktop: Cannot find completer for reqId " + response->reqId + ", ignoring");
        return;
    }
    OneShot<RPCResponseWrapper> slot = it->second;
    pending_.erase(it);
    slot.complete(*response);
}

void MethodChannelDesktop::failAllPending() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, slot] : pending) slot.fail(std::make_exception_ptr(RPCLinkClosedError()));
}

EventChannelDesktop::EventChannelDesktop(RPCTransport& transport, QObject* parent) : QObject(parent) {
    transport.onReceive(this, [this](const QString& line) { _handleRawEvent(line); });
    transport.onDisconnectFromServer(this, [this] { closeStream(); });
}

void EventChannelDesktop::_handleRawEvent(const QString& line) {
    std::shared_ptr<const RPCResponseWrapper> message;
    try {
        message = readReceivedLine(line);
    } catch (const RPCEnvelopeError& e) {
        logError(logger(), std::string("EventChannelDesktop: dropping a malformed line: ") + e.what());
        return;
    }
    if (message->type != RPCContentType::event || stream_.done_) return;
    Q_EMIT stream_.event(dumpCompact(message->data));
}

void EventChannelDesktop::closeStream() {
    if (stream_.done_) return;
    stream_.done_ = true;
    Q_EMIT stream_.done();
}

}  // namespace quarnel
