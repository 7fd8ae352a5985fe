#include "runtime/desktop/single_instance.h"

#include "runtime/desktop/local_channel.h"
#include "runtime/logger.h"
#include "runtime/pipe_endpoint.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#ifdef _WIN32
#include "runtime/desktop/instance_pipe_windows.h"
#else
#include <unistd.h>
#endif

namespace quarnel {

namespace {

constexpr auto kName = "quarnel-orlix.instance";
// How long a start waits for another start that is claiming at the same time.
constexpr int kLockWaitMs = 3000;
// How long a start waits for the socket of a live instance to accept.
constexpr int kProbeMs = 1000;

}  // namespace

QString SingleInstance::defaultSocketPath() {
#ifdef _WIN32
    // Named after the user's SID and session: another user's start of the
    // application never looks for this one.
    return QString::fromStdWString(instancePipeName());
#else
    const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!run.isEmpty()) {
        const QString path = run + u'/' + QLatin1String(kName);
        if (path.toLocal8Bit().size() <= kMaxSocketPathBytes) return path;
    }
    return QStringLiteral("/tmp/quarnel-%1/").arg(::getuid()) + QLatin1String(kName);
#endif
}

QString SingleInstance::defaultGuardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quarnel-orlix/instance.lock");
}

SingleInstance::SingleInstance(QString socketPath, QString guardPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), guardPath_(std::move(guardPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const { return server_ != nullptr; }

bool SingleInstance::takeGuard() {
    if (guard_) return true;
    if (guardPath_.isEmpty()) return true;
    QDir().mkpath(QFileInfo(guardPath_).absolutePath());
    auto lock = std::make_unique<QLockFile>(guardPath_);
    lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (!lock->tryLock(0)) return lock->error() != QLockFile::LockFailedError;  // unwritable: no guard to be had
    guard_ = std::move(lock);
    return true;
}

SingleInstance::Claim SingleInstance::claim() {
    if (isListening()) return Claim::primary;
    const Claim channel = claimChannel();
    if (channel == Claim::secondary) return channel;
    // Held beside the channel too: a later start that cannot use the
    // channel (its folder taken by another user) then finds this one.
    const bool guarded = takeGuard();
    if (channel == Claim::primary) return channel;
    return guarded ? Claim::unguarded : Claim::failed;
}

SingleInstance::Claim SingleInstance::claimChannel() {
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
    // Root may own the service's folder, not this user's channel.
    if (!localChannelFolderIsPrivate(path_, &error_)) return Claim::failed;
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
    const LocalProbe probe = probeLocalChannel(path_, kProbeMs);
    if (probe.status == LocalProbe::answers) return Claim::secondary;
    if (probe.status == LocalProbe::unknown) {
        // Perhaps a live instance that is busy: its socket must stay.
        error_ = QStringLiteral("cannot tell whether an instance listens on %1: %2").arg(path_, probe.error);
        return Claim::failed;
    }
#ifdef _WIN32
    // The pipe namespace is shared by every user: a name someone else
    // created first is not taken over.
    DWORD taken = 0;
    if (!instancePipeNameIsFree(L"\\\\.\\pipe\\" + path_.toStdWString(), &taken)) {
        error_ = QStringLiteral("the pipe %1 is held by another process (error %2)").arg(path_).arg(taken);
        return Claim::failed;
    }
#endif
    // Nobody answers: whatever is left at the path belongs to an instance
    // that ended without removing it, and is replaced.
    QString failure;
    server_ = LocalChannelServer::listen(path_, kMaxRequestBytes, &failure);
    if (!server_) {
        error_ = QStringLiteral("cannot listen on %1: %2").arg(path_, failure);
        return Claim::failed;
    }
    connect(server_.get(), &LocalChannelServer::peerArrived, this, &SingleInstance::acceptPeer);
    return Claim::primary;
}

void SingleInstance::acceptPeer(LocalChannelPeer* peer) {
    if (peers_ >= kMaxPeers) {
        peer->abort();
        return;
    }
    ++peers_;
    connect(peer, &QObject::destroyed, this, [this] { --peers_; });
    auto* limit = new QTimer(peer);
    limit->setObjectName(QStringLiteral("requestLimit"));
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, peer, &LocalChannelPeer::abort);
    limit->start(kRequestLimit);
    connect(peer, &LocalChannelPeer::readyRead, this, [this, peer] { readRequest(peer); });
}

void SingleInstance::readRequest(LocalChannelPeer* peer) {
    if (peer->property("answering").toBool()) return;  // one request per connection
    const InstanceRequest request = readInstanceRequest(peer->received(), kMaxRequestBytes);
    if (request.status == InstanceRequest::incomplete) return;
    // The peer keeps one request line at most; a longer one is refused.
    if (request.status == InstanceRequest::tooLong) {
        answer(peer, {false, QStringLiteral("request too long")});
        return;
    }
    peer->setProperty("answering", true);
    if (auto* limit = peer->findChild<QTimer*>(QStringLiteral("requestLimit"))) limit->stop();
    const std::optional<InstanceCommand> command = request.command;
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

QCoro::Task<void> SingleInstance::run(QPointer<LocalChannelPeer> peer, InstanceCommand command) {
    InstanceReply reply;
    try {
        reply = co_await handler_(command);
    } catch (const std::exception& e) {
        reply = {false, QString::fromUtf8(e.what())};
    }
    if (peer) answer(peer, reply);
}

void SingleInstance::answer(LocalChannelPeer* peer, const InstanceReply& reply) {
    peer->setProperty("answering", true);
    peer->replyAndClose(encodeInstanceReply(reply));
}

SingleInstance::Sent SingleInstance::send(const QString& socketPath, InstanceCommand command, int timeoutMs) {
    Sent sent;
    const LocalExchange exchange =
        exchangeLine(socketPath, instanceCommandName(command) + '\n', kMaxInstanceReplyBytes, timeoutMs);
    if (exchange.status != LocalExchange::answered) {
        sent.status = exchange.status == LocalExchange::notRunning ? Sent::notRunning : Sent::failed;
        sent.error = exchange.error;
        return sent;
    }
    const std::optional<InstanceReply> reply = decodeInstanceReply(exchange.line);
    if (!reply) {
        sent.error = QStringLiteral("the reply is not understood");
        return sent;
    }
    sent.status = Sent::answered;
    sent.reply = *reply;
    return sent;
}

}  // namespace quarnel

#include "moc_single_instance.cpp"
