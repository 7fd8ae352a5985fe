#pragma once

#include "runtime/pipe_endpoint.h"
#include "runtime/rpc_transport.h"
#include "runtime/line_splitter.h"
#include "runtime/one_shot.h"

#include <QPointer>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarnel {

namespace detail {
struct PipeThread;
struct ThreadEvent;
}

// The pipe transport: one reader and one writer I/O thread, each owning one
// endpoint (see PipeEndpoint for the platform part). The reader decodes, cuts
// lines and runs the line reader; the threads talk to the owning thread by
// messages only.
class RPCTransportWindows : public RPCTransport {
    Q_OBJECT
public:
    // `basePath` defaults to Config::RPC_PATH(); "_tx" and "_rx" are appended.
    explicit RPCTransportWindows(std::string basePath = {}, QObject* parent = nullptr);
    ~RPCTransportWindows() override;

    QCoro::Task<void> start() override;
    QCoro::Task<void> stop() override;
    void send(const QString& text) override;
    void setLineReader(std::unique_ptr<LineReader> reader) override;
    void tellLineReader(std::any note) override;
    void onReceive(QObject* receiver, ReceiveHandler handler) override;
    void onDisconnectFromServer(QObject* receiver, DisconnectHandler handler) override;

    // Received messages waiting for the owning thread, at most: past either
    // bound the reader stops reading until the owner has caught up (a
    // single larger message still passes alone).
    static constexpr std::size_t kMaxQueuedMessages = 512;
    static constexpr std::size_t kMaxQueuedBytes = std::size_t(4) * 1024 * 1024;  // of line text
    // How long the owning thread handles received messages in one turn of
    // its event loop before it lets other events in.
    static constexpr std::chrono::milliseconds kDrainBudget{5};

    // Received messages waiting for the owning thread now.
    std::size_t queuedMessages() const;

    // Received lines longer than this many UTF-16 code units are skipped
    // (LineSplitter::kDefaultMaxLineUnits unless set). Set before start().
    void setMaxLineUnits(qsizetype units);

    enum class State { Created, Starting, Running, Stopping, Stopped, Failed };
    State state() const { return state_; }

private:
    struct Handler {
        QPointer<QObject> receiver;
        bool hasReceiver = false;
        ReceiveHandler onLine;
        DisconnectHandler onDisconnect;
        bool alive() const { return !hasReceiver || receiver; }
    };

    void spawnPipeThreadRead();
    void spawnPipeThreadWrite();
    // Woken from an I/O thread through a queued meta-call that carries
    // nothing; the events themselves travel in the threads' queues.
    Q_INVOKABLE void drainEvents();
    void handleEvent(int which, detail::ThreadEvent event);
    void deliver(const std::any& message);
    void failStart();
    void runStopSequence();
    void shutDownThreads();
    void _cancelAllBlockingIO();
    void _notifyDisconnect();

    std::string basePath_;
    State state_ = State::Created;
    std::vector<Handler> receiveHandlers_;
    std::vector<Handler> disconnectHandlers_;
    std::unique_ptr<LineReader> lineReader_;
    qsizetype maxLineUnits_ = LineSplitter::kDefaultMaxLineUnits;
    std::array<std::unique_ptr<detail::PipeThread>, 2> threads_;  // reader, writer
    std::array<std::optional<std::intptr_t>, 2> started_;
    std::array<bool, 2> ready_{false, false};
    std::vector<std::intptr_t> handles_;  // reader's, then writer's, once both are ready
    bool sendingThread_ = false;
    bool stopRequested_ = false;
    bool ioCancelled_ = false;
    bool disconnectNotified_ = false;
    OneShot<bool> startSlot_;  // true: ready; false: failed
    OneShot<Done> stopSlot_;
};

}  // namespace quarnel
