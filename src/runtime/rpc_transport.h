#pragma once

#include "runtime/rpc_transport_errors.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <memory>

namespace quarnel {

// Turns received lines into messages on the transport's reader thread. Once
// the transport is started only that thread uses it (and destroys it), so it
// may keep state of its own; it learns from the owning thread only through
// notes, which travel as messages.
class LineReader {
public:
    virtual ~LineReader() = default;
    // What the receive handlers get for one line; lines come in arrival order.
    virtual std::any read(const QString& line) = 0;
    // A note the owner passed with RPCTransport::tellLineReader().
    virtual void take(std::any note) { (void)note; }
};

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

    // Sets the line reader, replacing an earlier one. Only before start():
    // the reader thread takes it over when it is started.
    virtual void setLineReader(std::unique_ptr<LineReader> reader) = 0;

    // Passes a note to the line reader. Every note passed before the end of
    // a line is received is taken before that line is read. Dropped while no
    // reader thread runs (before start(), after the link has ended).
    virtual void tellLineReader(std::any note) = 0;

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
