#pragma once

#include "runtime/rpc_transport_errors.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>

namespace quarnel {

// Carries messages to and from the service: start, stop, send a line, be
// called for every received message, be told once when the service goes away.
//
// Received bytes are decoded, cut into lines and read on the reader thread:
// the line reader turns each line into the message the handlers get, so a
// large message costs the owning thread nothing but its delivery. Without a
// line reader the message is the line itself (a QString).
// All handlers run on the thread that owns the transport (the UI thread).
class RPCTransport : public QObject {
    Q_OBJECT
public:
    // Runs on the reader thread, once per line, in arrival order: it must use
    // nothing but its argument (no state shared with any other thread).
    using LineReader = std::function<std::any(const QString& line)>;
    // Every handler gets the same message object; it is not kept after the
    // handlers have run.
    using ReceiveHandler = std::function<void(const std::any& message)>;
    using DisconnectHandler = std::function<void()>;

    using QObject::QObject;
    ~RPCTransport() override = default;

    // Completes when both pipes are open and ready; throws
    // RPCTransportConnectError when either cannot be opened. Started at most once.
    virtual QCoro::Task<void> start() = 0;

    // Removes the receive handlers, cancels and closes the pipes; completes
    // once the I/O threads have ended and the disconnect handlers have run.
    virtual QCoro::Task<void> stop() = 0;

    // Queues one message (without line end) for the writer; returns at once.
    virtual void send(const QString& text) = 0;

    // Sets the line reader. Only before start(): the reader thread takes its
    // own copy when it is started.
    virtual void setLineReader(LineReader reader) = 0;

    // Adds a receive handler owned by `receiver`. One handler per receiver: a
    // second registration for the same receiver is ignored (a null receiver
    // adds every time). Handlers run in registration order and are skipped
    // once their receiver is destroyed.
    virtual void onReceive(QObject* receiver, ReceiveHandler handler) = 0;

    // Sets the disconnect handler of `receiver`, replacing its earlier one.
    // Handlers run once when the link ends (or a start fails), in registration order.
    virtual void onDisconnectFromServer(QObject* receiver, DisconnectHandler handler) = 0;
};

// A new, unstarted transport for this platform.
std::unique_ptr<RPCTransport> getRPCTransportCurrentPlatform();

}  // namespace quarnel
