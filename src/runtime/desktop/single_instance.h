#pragma once

#include "runtime/desktop/instance_command.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quarnel {

class LocalChannelPeer;

class LocalChannelServer;

// One running application per user. The first start listens on a local
// socket in the user's private runtime folder; a later start finds it there
// and hands over its command line (InstanceCommand) instead of opening a
// second link to the service, which takes one client only.
//
// The channel: the peer writes one request line, the instance answers one
// reply line and closes. Requests are bounded in size and time; anything but
// the four command words is refused.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<InstanceReply>(InstanceCommand)>;

    enum class Claim {
        primary,    // this process listens now
        secondary,  // another instance answered
        // No channel (errorString() says why), and no other instance holds
        // the guard: this one runs, but later starts cannot reach it.
        unguarded,
        // No channel, and another instance holds the guard: it runs but
        // cannot be reached (errorString() says why).
        failed,
    };

    // Result of a send() from another start.
    struct Sent {
        enum Status { answered, notRunning, failed } status = failed;
        InstanceReply reply;
        QString error;
    };

    // Longest request line, line feed included.
    static constexpr qsizetype kMaxRequestBytes = 32;
    // Peers served at once; more are turned away.
    static constexpr int kMaxPeers = 8;
    // Time a peer has to send its request line.
    static constexpr std::chrono::milliseconds kRequestLimit{3000};
    // A Unix socket path holds at most this many bytes.
    static constexpr qsizetype kMaxSocketPathBytes = 107;

    // $XDG_RUNTIME_DIR/quarnel-orlix.instance, else the same name in a
    // private per-user folder under /tmp (also when the runtime folder's
    // path would be too long for a socket). Windows: a pipe named after the
    // user, open to that user only.
    static QString defaultSocketPath();

    // A lock file in the user's own data folder, outside any shared
    // temporary folder: held by the running instance, so that a start that
    // cannot use the channel still does not run beside it.
    static QString defaultGuardPath();

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QString guardPath = defaultGuardPath(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance unless a live one answers. A socket file that
    // nobody answers on (left by a crashed instance) is replaced.
    Claim claim();
    bool isListening() const;
    QString socketPath() const { return path_; }
    QString errorString() const { return error_; }

    // Runs each accepted request; its reply is sent back. Without a handler
    // every request is refused.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // From another start: sends `command` to the running instance and waits
    // (blocking, no event loop needed) up to `timeoutMs` for the reply.
    static Sent send(const QString& socketPath, InstanceCommand command, int timeoutMs);

private:
    Claim claimChannel();
    // Takes the guard lock; false when another live process holds it.
    bool takeGuard();
    void acceptPeer(LocalChannelPeer* peer);
    void readRequest(LocalChannelPeer* peer);
    void answer(LocalChannelPeer* peer, const InstanceReply& reply);
    QCoro::Task<void> run(QPointer<LocalChannelPeer> peer, InstanceCommand command);

    QString path_;
    QString guardPath_;
    std::unique_ptr<QLockFile> guard_;
    QString error_;
    std::unique_ptr<LocalChannelServer> server_;
    Handler handler_;
    int peers_ = 0;
};

}  // namespace quarnel
