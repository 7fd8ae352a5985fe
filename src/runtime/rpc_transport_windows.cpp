#include "runtime/rpc_transport_windows.h"

#include "config/config.h"
#include "runtime/log_text.h"
#include "runtime/message_queue.h"
#include "runtime/utf16_decoder.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <typeinfo>

namespace quarnel {

namespace detail {

// Owning thread -> I/O thread.
struct ThreadCommand {
    enum Kind { Args, Send, Note, Quit } kind;
    std::string name;  // Args: the pipe name
    QString text;      // Send: one message without line end
    std::any note;     // Note: for the reader thread's line reader
};

// I/O thread -> owning thread.
struct ThreadEvent {
    enum Kind { Started, Error, Ready, Recv, Stop } kind;
    std::intptr_t handle = 0;
    std::any message;  // Recv: one received line as the line reader made it
};

struct PipeThread {
    std::unique_ptr<PipeEndpoint> endpoint = makePipeEndpoint();
    MessageQueue<ThreadCommand> inbox;
    MessageQueue<ThreadEvent> outbox;
    // A wake-up of the owner is on its way: more events need none of their
    // own. Cleared by the owner before it takes events.
    std::atomic<bool> wakePending{false};
    std::promise<void> finished;
    std::future<void> finishedFuture = finished.get_future();
    std::thread thread;
};

}  // namespace detail

using detail::PipeThread;
using detail::ThreadCommand;
using detail::ThreadEvent;

namespace {

constexpr std::size_t kReadSize = 1024;

void wake(RPCTransportWindows* owner) { QMetaObject::invokeMethod(owner, "drainEvents", Qt::QueuedConnection); }

// Wakes the owner unless a wake-up is on its way already: one drain takes
// every event queued before it, and a reader that found the queue empty for
// each message would otherwise post a wake-up, and with it a drain, per
// message.
void wakeOnce(RPCTransportWindows* owner, PipeThread& t) {
    if (!t.wakePending.exchange(true)) wake(owner);
}

// Posts one event to the owner.
void post(RPCTransportWindows* owner, PipeThread& t, ThreadEvent event) {
    t.outbox.push(std::move(event));
    wakeOnce(owner, t);
}

// Posts one received message, waiting while the owner has too many waiting
// already: the reader then reads nothing more, and a service that sends
// faster than the owner can take waits on its full pipe. False when the
// owner gave up on the link meanwhile.
bool postReceived(RPCTransportWindows* owner, PipeThread& t, std::any message, std::size_t bytes) {
    if (!t.outbox.pushBounded({ThreadEvent::Recv, 0, std::move(message)}, bytes,
                              RPCTransportWindows::kMaxQueuedMessages, RPCTransportWindows::kMaxQueuedBytes))
        return false;
    wakeOnce(owner, t);
    return true;
}

// Marks the thread finished when its body returns, however it returns.
struct FinishGuard {
    PipeThread& t;
    ~FinishGuard() { t.finished.set_value(); }
};

// The common start of both I/O threads: waits for "args", opens the pipe it
// names, reports "started" with the handle, then "error" (false) or, after
// the pause, "ready" (true). False as well when told to quit instead.
bool openAndReport(RPCTransportWindows* owner, PipeThread& t, const char* label) {
    ThreadCommand args = t.inbox.pop();
    if (args.kind != ThreadCommand::Args) return false;
    auto& log = threadLogger();
    std::intptr_t handle = t.endpoint->open(args.name);
    if (handle < 1) {
        logError(log, "Failed to CreateFile, result = -1");
        handle = -1;
    }
    logDebug(log, std::string(label) + " = " + std::to_string(handle) + ", name = " + args.name);
    post(owner, t, {ThreadEvent::Started, handle, {}});
    if (handle == -1) {
        post(owner, t, {ThreadEvent::Error, 0, {}});
        return false;
    }
    if (const auto pause = t.endpoint->readyPause(); pause.count() > 0) std::this_thread::sleep_for(pause);
    post(owner, t, {ThreadEvent::Ready, handle, {}});
    return true;
}

// A pipe thread that opens its pipe as above and then runs `work` on it.
template <typename Work>
std::unique_ptr<PipeThread> spawnPipeThread(RPCTransportWindows* owner, const char* label, Work work) {
    auto t = std::make_unique<PipeThread>();
    t->thread = std::thread([owner, tp = t.get(), label, work = std::move(work)] {
        FinishGuard guard{*tp};
        if (openAndReport(owner, *tp, label)) work(*tp);
    });
    return t;
}

// Logs why a pipe call failed: at error level unless stop() cancelled it.
void logIoFailure(PipeThread& t, const std::string& failure, const std::string& cancelled) {
    if (t.endpoint->cancelled())
        logDebug(threadLogger(), cancelled);
    else
        logError(threadLogger(), failure);
}

}  // namespace

RPCTransportWindows::RPCTransportWindows(std::string basePath, QObject* parent)
    : RPCTransport(parent), basePath_(basePath.empty() ? Config::RPC_PATH() : std::move(basePath)) {}

RPCTransportWindows::~RPCTransportWindows() {
    // No handler runs from here: the owner is going away.
    shutDownThreads();
    startSlot_.complete(false);
    stopSlot_.complete(Done{});
}

void RPCTransportWindows::spawnPipeThreadRead() {
    // The thread owns the line reader from here on, and its own splitter.
    threads_[0] = spawnPipeThread(this, "pipeRX", [this, reader = std::move(lineReader_),
                                                   maxUnits = maxLineUnits_](PipeThread& t) {
        Utf16LeDecoder decoder;
        LineSplitter splitter(maxUnits);
        bool abandoned = false;  // the owner closed the queue: stop reading
        const auto onLine = [&](const QString& line) {
            if (abandoned) return;
            // An exception must not end this thread, and with it the process:
            // the line is dropped, naming none of its text.
            try {
                // The notes sent so far, before the line they may concern.
                while (std::optional<ThreadCommand> command = t.inbox.tryPop())
                    if (reader && command->kind == ThreadCommand::Note) reader->take(std::move(command->note));
                const std::size_t bytes = std::size_t(line.size()) * sizeof(char16_t);
                if (!postReceived(this, t, reader ? reader->read(line) : std::any(line), bytes)) abandoned = true;
            } catch (const std::exception& e) {
                logError(threadLogger(), std::string("RPCTransportWindows: the line reader failed on a line (") +
                                             typeid(e).name() + ")");
            }
        };
        const auto onOverlong = [maxUnits](bool outOfMemory) {
            logError(threadLogger(), outOfMemory ? std::string("RPCTransportWindows: skipping a received line too large "
                                                               "to hold (out of memory)")
                                                 : "RPCTransportWindows: skipping a received line longer than " +
                                                       std::to_string(maxUnits) + " UTF-16 code units");
        };
        char buffer[kReadSize];
        for (;;) {
            const std::size_t got = t.endpoint->read(buffer, kReadSize);
            if (got == 0) {
                const std::string lastError = std::to_string(t.endpoint->lastError());
                logIoFailure(t, "pipeRX Read error, result = 0, lastError = " + lastError,
                             "pipeRX Read cancelled, lastError = " + lastError);
                post(this, t, {ThreadEvent::Stop, 0, {}});
                return;
            }
            // Out of memory here loses at most the text of this chunk; the
            // line it belonged to then fails to read and is refused.
            try {
                splitter.feed(decoder.decode(buffer, got), onLine, onOverlong);
            } catch (const std::bad_alloc&) {
                logError(threadLogger(), "RPCTransportWindows: dropping received text (out of memory)");
            }
            if (abandoned) {
                logDebug(threadLogger(), "pipeRX stopped reading: the link is being closed");
                post(this, t, {ThreadEvent::Stop, 0, {}});
                return;
            }
        }
    });
}

void RPCTransportWindows::spawnPipeThreadWrite() {
    threads_[1] = spawnPipeThread(this, "pipeTX", [this](PipeThread& t) {
        for (;;) {
            ThreadCommand cmd = t.inbox.pop();
            if (cmd.kind == ThreadCommand::Quit) return;
            if (cmd.kind != ThreadCommand::Send) continue;
            const QByteArray bytes = encodeLineUtf16Le(cmd.text);
            if (!t.endpoint->write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
                logIoFailure(t, "pipeTX Failed to send data, result = 0", "pipeTX Send cancelled");
                post(this, t, {ThreadEvent::Stop, 0, {}});
                return;
            }
        }
    });
}

QCoro::Task<void> RPCTransportWindows::start() {
    if (state_ != State::Created) throw std::logic_error("RPCTransportWindows: a transport is started at most once");
    state_ = State::Starting;
    spawnPipeThreadRead();
    spawnPipeThreadWrite();
    threads_[0]->inbox.push({ThreadCommand::Args, basePath_ + "_tx", {}, {}});
    threads_[1]->inbox.push({ThreadCommand::Args, basePath_ + "_rx", {}, {}});

    // Copy of the slot: after the wait `this` may be gone.
    OneShot<bool> settled = startSlot_;
    const bool ok = co_await settled;
    if (!ok) throw RPCTransportConnectError();
}

QCoro::Task<void> RPCTransportWindows::stop() {
    receiveHandlers_.clear();
    stopRequested_ = true;
    switch (state_) {
    case State::Created:
        state_ = State::Stopped;
        co_return;
    case State::Stopped:
    case State::Failed:
        co_return;
    case State::Starting:
        // Makes the pending opens or the first read fail; start() then fails.
        for (auto& t : threads_)
            if (t) t->endpoint->cancel();
        break;
    case State::Running:
    case State::Stopping:
        _cancelAllBlockingIO();
        break;
    }
    OneShot<Done> finished = stopSlot_;
    co_await finished;
}

void RPCTransportWindows::send(const QString& text) {
    if (!sendingThread_) {
        logDebug(logger(), "RPCTransportWindows: no sendingThread, ignoring send");
        return;
    }
    threads_[1]->inbox.push({ThreadCommand::Send, {}, text, {}});
}

void RPCTransportWindows::setLineReader(std::unique_ptr<LineReader> reader) {
    if (state_ != State::Created) {
        logError(logger(), "RPCTransportWindows: the line reader is set before start(), ignoring");
        return;
    }
    lineReader_ = std::move(reader);
}

void RPCTransportWindows::tellLineReader(std::any note) {
    // Queued behind "args", so the reader thread sees it once it reads lines.
    if ((state_ == State::Starting || state_ == State::Running) && threads_[0])
        threads_[0]->inbox.push({ThreadCommand::Note, {}, {}, std::move(note)});
}

void RPCTransportWindows::onReceive(QObject* receiver, ReceiveHandler handler) {
    // Handlers without a receiver cannot be told apart; each is added.
    if (receiver)
        for (const auto& h : receiveHandlers_)
            if (h.hasReceiver && h.receiver == receiver) return;
    receiveHandlers_.push_back({receiver, receiver != nullptr, std::move(handler), {}});
}

void RPCTransportWindows::onDisconnectFromServer(QObject* receiver, DisconnectHandler handler) {
    for (auto& h : disconnectHandlers_) {
        if (h.hasReceiver == (receiver != nullptr) && h.receiver == receiver && h.alive()) {
            h.onDisconnect = std::move(handler);
            return;
        }
    }
    disconnectHandlers_.push_back({receiver, receiver != nullptr, {}, std::move(handler)});
}

void RPCTransportWindows::drainEvents() {
    // Each thread's events in their order; a wake-up may find its queue
    // already drained by an earlier one. The reader's messages are handled
    // for one budget per turn: then the event loop gets its turn (paint,
    // input, timers) and the rest waits for the next one. The writer's few
    // events are handled every turn.
    QPointer<RPCTransportWindows> self(this);
    QElapsedTimer turn;
    turn.start();
    bool more = false;
    for (auto& t : threads_)
        if (t) t->wakePending = false;  // events queued from here on wake again
    for (int which : {0, 1}) {
        for (;;) {
            PipeThread* t = threads_[which].get();
            if (!t) break;
            if (which == 0 && std::chrono::nanoseconds(turn.nsecsElapsed()) >= kDrainBudget) {
                more = t->outbox.size() > 0;
                break;
            }
            std::optional<ThreadEvent> event = t->outbox.tryPop();
            if (!event) break;
            handleEvent(which, std::move(*event));
            if (!self) return;  // a handler destroyed the transport
        }
    }
    if (more && threads_[0]) wakeOnce(this, *threads_[0]);
}

std::size_t RPCTransportWindows::queuedMessages() const { return threads_[0] ? threads_[0]->outbox.size() : 0; }

void RPCTransportWindows::handleEvent(int which, ThreadEvent event) {
    switch (event.kind) {
    case ThreadEvent::Started:
        started_[which] = event.handle;
        if (state_ == State::Starting && started_[0] && started_[1]) {
            logDebug(logger(), "RPCTransportWindows: Started");
            if (*started_[0] < 1 || *started_[1] < 1) failStart();
        }
        return;
    case ThreadEvent::Error:
        // The failed open was already seen in "started"; failStart reports it.
        return;
    case ThreadEvent::Ready:
        ready_[which] = true;
        if (state_ == State::Starting && ready_[0] && ready_[1]) {
            if (stopRequested_) {
                failStart();
                return;
            }
            handles_ = {*started_[0], *started_[1]};
            logDebug(logger(), "RPCTransportWindows: Ready");
            state_ = State::Running;
            sendingThread_ = true;
            startSlot_.complete(true);
        }
        return;
    case ThreadEvent::Recv:
        if (!stopRequested_ && (state_ == State::Starting || state_ == State::Running)) deliver(event.message);
        return;
    case ThreadEvent::Stop:
        if (state_ == State::Starting)
            failStart();  // the service hung up before the link was ready
        else if (state_ == State::Running || state_ == State::Stopping)
            runStopSequence();
        return;
    }
}

void RPCTransportWindows::setMaxLineUnits(qsizetype units) {
    if (state_ == State::Created) maxLineUnits_ = std::max<qsizetype>(units, 1);
}

void RPCTransportWindows::deliver(const std::any& message) {
    bool any = false;
    for (const auto& h : receiveHandlers_) any = any || h.alive();
    if (!any) logError(logger(), "RPCTransportWindows: onReceive is not yet called");
    // A handler may add handlers or stop the transport: walk a copy.
    const std::vector<Handler> handlers = receiveHandlers_;
    QPointer<RPCTransportWindows> self(this);
    for (const auto& h : handlers) {
        if (!h.alive()) continue;
        // This runs from the event loop: a failing handler must not take
        // the process with it. Handlers report their own failures; this
        // is the last guard, and it names no text of the line.
        try {
            h.onLine(message);
        } catch (const std::exception& e) {
            logError(logger(), std::string("RPCTransportWindows: a receive handler failed on a line (") +
                                   typeid(e).name() + ")");
        }
        if (!self || stopRequested_) return;
    }
}

void RPCTransportWindows::failStart() {
    state_ = State::Failed;
    shutDownThreads();
    handles_.clear();
    sendingThread_ = false;
    QPointer<RPCTransportWindows> self(this);
    _notifyDisconnect();
    if (!self) return;
    startSlot_.complete(false);
    stopSlot_.complete(Done{});
}

void RPCTransportWindows::runStopSequence() {
    state_ = State::Stopping;
    logDebug(logger(), "RPCTransportWindows: Stopping...");
    _cancelAllBlockingIO();
    shutDownThreads();
    handles_.clear();
    sendingThread_ = false;
    logDebug(logger(), "RPCTransportWindows: Stopped I/O threads");
    state_ = State::Stopped;
    QPointer<RPCTransportWindows> self(this);
    _notifyDisconnect();
    if (!self) return;
    stopSlot_.complete(Done{});
}

void RPCTransportWindows::_cancelAllBlockingIO() {
    if (ioCancelled_) return;  // each handle is cancelled once
    ioCancelled_ = true;
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        logDebug(logger(), "RPCTransportWindows: CancelIoEx " + std::to_string(handles_[i]));
        threads_[i]->endpoint->cancel();
    }
}

// Ends both I/O threads and closes both handles, exactly once each. Closing
// waits for the thread to end, so a handle is never closed under a blocked
// call nor reused while a thread could still touch it.
void RPCTransportWindows::shutDownThreads() {
    for (auto& t : threads_) {
        if (!t) continue;
        t->outbox.close();  // a reader waiting for room gives up
        t->inbox.push({ThreadCommand::Quit, {}, {}, {}});
        // A cancel can land between two blocking calls and cancel nothing
        // (Windows); repeat it until the thread is gone.
        do {
            t->endpoint->cancel();
        } while (t->finishedFuture.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
        t->thread.join();
        t->endpoint->close();
    }
    // Events still queued are dropped with the threads.
    for (auto& t : threads_) t.reset();
}

void RPCTransportWindows::_notifyDisconnect() {
    if (disconnectNotified_) return;  // once per link
    disconnectNotified_ = true;
    const std::vector<Handler> handlers = disconnectHandlers_;
    bool any = false;
    for (const auto& h : handlers) any = any || (h.alive() && h.onDisconnect);
    if (!any) {
        // After stop() nobody needs telling: the owner ended the link itself.
        if (!stopRequested_) logError(logger(), "RPCTransportWindows: onDisconnectFromServer is not yet called");
        return;
    }
    QPointer<RPCTransportWindows> self(this);
    for (const auto& h : handlers) {
        if (!h.alive() || !h.onDisconnect) continue;
        h.onDisconnect();
        if (!self) return;
    }
}

std::unique_ptr<RPCTransport> getRPCTransportCurrentPlatform() { return std::make_unique<RPCTransportWindows>(); }

}  // namespace quarnel

#include "moc_rpc_transport_windows.cpp"
