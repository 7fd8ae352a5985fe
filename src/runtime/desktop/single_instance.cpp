#include "runtime/desktop/single_instance.h"

#include "runtime/logger.h"
#include "runtime/pipe_endpoint.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quarnel {

namespace {

constexpr auto kName = "quarnel-orlix.instance";
// How long a start waits for another start that is claiming at the same time.
constexpr int kLockWaitMs = 3000;
// How long a start waits for the socket of a live instance to accept.
constexpr int kProbeMs = 1000;

// True when a live instance accepts on `path`.
bool answers(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool live = probe.waitForConnected(kProbeMs);
    probe.abort();
    return live;
}

}  // namespace

QString SingleInstance::defaultSocketPath() {
#ifdef _WIN32
    return QStringLiteral("quarnel-orlix-") + qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#else
    const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!run.isEmpty()) {
        const QString path = run + u'/' + QLatin1String(kName);
        if (path.toLocal8Bit().size() <= kMaxSocketPathBytes) return path;
    }
    return QStringLiteral("/tmp/quarnel-%1/").arg(::getuid()) + QLatin1String(kName);
#endif
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

SingleInstance::Claim SingleInstance::claim() {
    if (isListening()) return Claim::primary;
#ifndef _WIN32
    if (path_.toLocal8Bit().size() > kMaxSocketPathBytes) {
        error_ = QStringLiteral("the instance socket path is longer than %1 bytes: %2").arg(kMaxSocketPathBytes).arg(path_);
        return Claim::failed;
    }
    std::string reason;
    if (!ensurePrivateSocketFolder(path_.toStdString(), &reason)) {
        error_ = QString::fromStdString(reason);
        return Claim::failed;
    }
    const QString lockPath = path_ + QStringLiteral(".lock");
#else
    const QString lockPath = QDir::temp().filePath(path_ + QStringLiteral(".lock"));
#endif
    // Two starts at the same moment: one claims, the other then finds it.
    // A lock left by a crashed start is taken over (its process is gone).
    QLockFile lock(lockPath);
    if (!lock.tryLock(kLockWaitMs)) {
        error_ = QStringLiteral("another start holds %1").arg(lockPath);
        return Claim::failed;
    }
    if (answers(path_)) return Claim::secondary;
    // Nobody answers: whatever is left at the path belongs to an instance
    // that ended without removing it.
    QLocalServer::removeServer(path_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path_)) {
        error_ = QStringLiteral("cannot listen on %1: %2").arg(path_, server->errorString());
        delete server;
        return Claim::failed;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptPeers);
    return Claim::primary;
}

void SingleInstance::acceptPeers() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (peers_ >= kMaxPeers) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        ++peers_;
        connect(peer, &QObject::destroyed, this, [this] { --peers_; });
        // The buffer holds one request line at most; a longer one is refused.
        peer->setReadBufferSize(kMaxRequestBytes);
        auto* limit = new QTimer(peer);
        limit->setObjectName(QStringLiteral("requestLimit"));
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        limit->start(kRequestLimit);
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readRequest(peer); });
        if (peer->bytesAvailable() > 0) readRequest(peer);
    }
}

void SingleInstance::readRequest(QLocalSocket* peer) {
    if (peer->property("answering").toBool()) return;  // one request per connection
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() >= kMaxRequestBytes) answer(peer, {false, QStringLiteral("request too long")});
        return;
    }
    QByteArray line = peer->readLine(kMaxRequestBytes + 1);
    line.chop(1);
    peer->setProperty("answering", true);
    if (auto* limit = peer->findChild<QTimer*>(QStringLiteral("requestLimit"))) limit->stop();
    const std::optional<InstanceCommand> command = parseInstanceCommand(line);
    if (!command) {
        logger().w("Instance channel: refused an unknown request");
        answer(peer, {false, QStringLiteral("unknown request")});
        return;
    }
    if (!handler_) {
        answer(peer, {false, QStringLiteral("not ready")});
        return;
    }
    logger().i(QStringLiteral("Instance channel: ") + QString::fromLatin1(instanceCommandName(*command)));
    run(peer, *command);
}

QCoro::Task<void> SingleInstance::run(QPointer<QLocalSocket> peer, InstanceCommand command) {
    InstanceReply reply;
    try {
        reply = co_await handler_(command);
    } catch (const std::exception& e) {
        reply = {false, QString::fromUtf8(e.what())};
    }
    if (peer) answer(peer, reply);
}

void SingleInstance::answer(QLocalSocket* peer, const InstanceReply& reply) {
    peer->setProperty("answering", true);
    peer->write(encodeInstanceReply(reply));
    peer->flush();
    // Closes once the reply is written.
    peer->disconnectFromServer();
}

SingleInstance::Sent SingleInstance::send(const QString& socketPath, InstanceCommand command, int timeoutMs) {
    Sent sent;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(std::min(timeoutMs, kProbeMs))) {
        const auto err = socket.error();
        sent.status = err == QLocalSocket::ServerNotFoundError || err == QLocalSocket::ConnectionRefusedError ||
                              err == QLocalSocket::SocketTimeoutError
                          ? Sent::notRunning
                          : Sent::failed;
        sent.error = socket.errorString();
        return sent;
    }
    socket.write(instanceCommandName(command) + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        sent.error = socket.errorString();
        return sent;
    }
    QByteArray line;
    while (!line.contains('\n')) {
        if (line.size() >= kMaxInstanceReplyBytes) {
            sent.error = QStringLiteral("the reply is too long");
            return sent;
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            sent.error = deadline.hasExpired() ? QStringLiteral("no answer in time")
                                               : QStringLiteral("the instance closed the channel without answering");
            return sent;
        }
        line += socket.read(kMaxInstanceReplyBytes - line.size());
    }
    const std::optional<InstanceReply> reply = decodeInstanceReply(QByteArrayView(line).first(line.indexOf('\n')));
    if (!reply) {
        sent.error = QStringLiteral("the reply is not understood");
        return sent;
    }
    sent.status = Sent::answered;
    sent.reply = *reply;
    return sent;
}

}  // namespace quarnel
