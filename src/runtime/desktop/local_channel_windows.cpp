/*
 * Implements the channel with QLocalServer and QLocalSocket. PipeServer wraps incoming sockets in
 * PipePeer objects, whose bytes stay in Qt's buffer until the peer is closed. The two client
 * functions block on a socket of their own and have pipeServerIsUser() check the serving process
 * before they trust an answer or write a request. A single deadline covers the whole exchange,
 * connecting included.
 */
#ifdef _WIN32
// Qt's local socket: a named pipe open to the current user only.
#include "runtime/desktop/local_channel.h"

#include "runtime/desktop/instance_pipe_windows.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

namespace quarnel {

namespace {

class PipePeer final : public LocalChannelPeer {
public:
    PipePeer(QLocalSocket* socket, qsizetype readLimit, QObject* parent)
        : LocalChannelPeer(parent), socket_(socket), readLimit_(readLimit) {
        // Takes the socket over from the QLocalServer, whose child it was, so that it lives and
        // dies with this peer.
        socket_->setParent(this);
        // Qt stops taking bytes from the pipe at this size, which bounds the memory a talkative
        // sender can use.
        socket_->setReadBufferSize(readLimit);
        connect(socket_, &QLocalSocket::readyRead, this, &LocalChannelPeer::readyRead);
        connect(socket_, &QLocalSocket::disconnected, this, [this] { finish(); });
    }

    // peek() leaves the bytes in place, so each call returns the request from its start, not just
    // the newest part.
    QByteArray received() const override { return socket_->peek(readLimit_); }

    void replyAndClose(const QByteArray& bytes) override {
        socket_->write(bytes);
        socket_->flush();
        // finish() isn't called here; it follows from the disconnected signal, which may come
        // later if bytes are still waiting.
        socket_->disconnectFromServer();  // once the reply is written
    }

    void abort() override {
        socket_->abort();
        // The abort may already have led here through the disconnected signal, and finished_ makes
        // the second call do nothing. On a socket that was already disconnected no signal comes,
        // so the direct call is needed.
        finish();
    }

private:
    void finish() {
        if (finished_) return;
        finished_ = true;
        emit closed();
        deleteLater();
    }

    QLocalSocket* socket_;
    qsizetype readLimit_;
    bool finished_ = false;
};

class PipeServer final : public LocalChannelServer {
public:
    PipeServer(QLocalServer* server, qsizetype readLimit) : server_(server), readLimit_(readLimit) {
        server_->setParent(this);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QLocalSocket* socket = server_->nextPendingConnection())
                emit peerArrived(new PipePeer(socket, readLimit_, this));
        });
    }

private:
    QLocalServer* server_;
    qsizetype readLimit_;
};

}  // namespace

std::unique_ptr<LocalChannelServer> LocalChannelServer::listen(const QString& path, qsizetype readLimit,
                                                               QString* error) {
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    // Has to come before listen(), which creates the pipe with the access rights set by then.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        *error = server->errorString();
        return {};
    }
    // Ownership passes to PipeServer, which becomes the parent; on the failure path above, the
    // unique_ptr still deletes the server.
    return std::make_unique<PipeServer>(server.release(), readLimit);
}

bool localChannelFolderIsPrivate(const QString&, QString*) { return true; }  // pipes live in no folder

LocalProbe probeLocalChannel(const QString& path, int timeoutMs) {
    LocalProbe result;
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(timeoutMs)) {
        std::string why;
        // A connection only proves that somebody serves the name. Another user's process gives
        // unknown, not nobody, since the name is in fact taken.
        if (pipeServerIsUser(HANDLE(probe.socketDescriptor()), &why)) {
            result.status = LocalProbe::answers;
        } else {
            result.status = LocalProbe::unknown;
            result.error = QString::fromStdString(why);
        }
    } else {
        const auto err = probe.error();
        result.status = err == QLocalSocket::ServerNotFoundError || err == QLocalSocket::ConnectionRefusedError
                            ? LocalProbe::nobody
                            : LocalProbe::unknown;
        result.error = probe.errorString();
    }
    probe.abort();
    return result;
}

LocalExchange exchangeLine(const QString& path, const QByteArray& request, qsizetype maxReplyBytes, int timeoutMs) {
    LocalExchange result;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        const auto err = socket.error();
        // A time-out (every pipe instance busy) says nothing either way.
        result.status = err == QLocalSocket::ServerNotFoundError || err == QLocalSocket::ConnectionRefusedError
                            ? LocalExchange::notRunning
                            : LocalExchange::failed;
        result.error = socket.errorString();
        return result;
    }
    // Nothing is written to a server of another user.
    std::string why;
    if (!pipeServerIsUser(HANDLE(socket.socketDescriptor()), &why)) {
        // The status stays at its initial failed, here and in the returns below, until a whole
        // line has come.
        result.error = QString::fromStdString(why);
        return result;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        result.error = socket.errorString();
        return result;
    }
    QByteArray line;
    while (!line.contains('\n')) {
        if (line.size() >= maxReplyBytes) {
            result.error = QStringLiteral("the reply is too long");
            return result;
        }
        // Bytes already buffered are used first; waiting for new ones could time out although the
        // reply is there.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // The wait fails alike for a time-out and a closed pipe, so the deadline tells the two
            // apart.
            result.error = deadline.hasExpired() ? QStringLiteral("no answer in time")
                                                 : QStringLiteral("the instance closed the channel without answering");
            return result;
        }
        // Reads no more than the limit leaves, so a line feed on the last allowed byte is still
        // accepted by the loop's test.
        line += socket.read(maxReplyBytes - line.size());
    }
    result.status = LocalExchange::answered;
    result.line = line.first(line.indexOf('\n'));
    return result;
}

}  // namespace quarnel
#endif
