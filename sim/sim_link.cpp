#include "sim_link.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel::sim {

namespace {

// Something listening on `path` answers a connect; a leftover file does not.
bool somethingListens(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool up = probe.waitForConnected(300);
    probe.abort();
    return up;
}

// A connection whose peer has already closed, though Qt has not noticed yet
// (for example a start-up probe of another service instance).
bool peerGone(QLocalSocket* s) {
    if (s->state() != QLocalSocket::ConnectedState) return true;
    char c;
    const ssize_t n = ::recv(static_cast<int>(s->socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

constexpr qsizetype kMaxLineUnits = 8 * 1024 * 1024;

}  // namespace

SimLink::SimLink(QString basePath, QObject* parent) : QObject(parent), base_(std::move(basePath)) {
    tx_.setSocketOptions(QLocalServer::UserAccessOption);
    rx_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&tx_, &QLocalServer::newConnection, this, &SimLink::onTxConnection);
    connect(&rx_, &QLocalServer::newConnection, this, &SimLink::onRxConnection);
    chunkTimer_.setSingleShot(false);
    connect(&chunkTimer_, &QTimer::timeout, this, &SimLink::writePending);
}

SimLink::~SimLink() { close(); }

bool SimLink::listen(QString* error) {
    // Checked first: Qt would only report a vague name error.
    for (const QString& path : {txPath(), rxPath()}) {
        const QByteArray encoded = QFile::encodeName(path);
        if (encoded.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
            *error = QStringLiteral("socket path too long: %1 is %2 bytes, at most %3")
                         .arg(path)
                         .arg(encoded.size())
                         .arg(sizeof(sockaddr_un::sun_path) - 1);
            return false;
        }
    }
    const QString folder = QFileInfo(base_).absolutePath();
    if (!QFileInfo::exists(folder)) {
        // The client accepts only a private folder: create it as such.
        if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
            *error = QStringLiteral("cannot create the folder ") + folder;
            return false;
        }
    }
    for (const QString& path : {txPath(), rxPath()}) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;  // nothing there
        // Only a leftover socket of ours is removed; anything else stays.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
            *error = path + QStringLiteral(" exists and is not a socket of this user; not touching it");
            return false;
        }
        if (somethingListens(path)) {
            *error = QStringLiteral("another service already listens on ") + path;
            return false;
        }
        QLocalServer::removeServer(path);
    }
    if (!tx_.listen(txPath())) {
        *error = txPath() + QStringLiteral(": ") + tx_.errorString();
        return false;
    }
    if (!rx_.listen(rxPath())) {
        *error = rxPath() + QStringLiteral(": ") + rx_.errorString();
        tx_.close();
        return false;
    }
    return true;
}

void SimLink::close() {
    resetClient();
    tx_.close();
    rx_.close();
}

bool SimLink::isListening() const { return tx_.isListening() && rx_.isListening(); }

bool SimLink::hasClient() const { return txSock_ || rxSock_; }

void SimLink::setChunking(int bytes, int pauseMs) {
    chunkBytes_ = bytes;
    chunkPauseMs_ = pauseMs;
    chunkTimer_.setInterval(pauseMs);
}

void SimLink::sendLine(const QString& line) {
    if (!txSock_ && !rxSock_) return;  // nobody to hear it
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    outbox_ += encoder.encode(line + QStringLiteral("\r\n"));
    writePending();
}

void SimLink::writePending() {
    if (!txSock_ || txSock_->state() != QLocalSocket::ConnectedState) return;
    if (outbox_.isEmpty()) {
        chunkTimer_.stop();
        maybeFinishDrop();
        return;
    }
    if (chunkBytes_ <= 0) {
        txSock_->write(outbox_);
        outbox_.clear();
    } else {
        txSock_->write(outbox_.left(chunkBytes_));
        outbox_.remove(0, qMin<qsizetype>(chunkBytes_, outbox_.size()));
        if (!chunkTimer_.isActive()) chunkTimer_.start(chunkPauseMs_);
    }
    txSock_->flush();
    if (outbox_.isEmpty()) {
        chunkTimer_.stop();
        maybeFinishDrop();
    }
}

void SimLink::dropClient() {
    if (!hasClient()) return;
    dropping_ = true;
    if (!txSock_) outbox_.clear();
    maybeFinishDrop();
}

void SimLink::maybeFinishDrop() {
    if (!dropping_ || !outbox_.isEmpty()) return;
    if (txSock_ && txSock_->bytesToWrite() > 0) {
        // The last answer must reach the client before the link goes.
        connect(txSock_, &QLocalSocket::bytesWritten, this, &SimLink::maybeFinishDrop, Qt::UniqueConnection);
        return;
    }
    dropping_ = false;
    // disconnectFromServer() still writes what the socket holds before closing.
    if (txSock_) txSock_->disconnectFromServer();
    if (rxSock_) rxSock_->disconnectFromServer();
}

void SimLink::dropGoneHalves() {
    for (QPointer<QLocalSocket>* half : {&txSock_, &rxSock_})
        if (*half) replaceIfGone(*half);
}

void SimLink::onTxConnection() {
    // A half whose peer left unnoticed (say another instance's start-up
    // probe) must not pair with the newcomer's other half.
    dropGoneHalves();
    while (QLocalSocket* s = tx_.nextPendingConnection()) {
        if (txSock_ && !replaceIfGone(txSock_)) {
            s->abort();  // busy: one client at a time
            s->deleteLater();
            continue;
        }
        txSock_ = s;
        // Nothing is read here; readyRead/EOF only tell that the client left.
        connect(s, &QLocalSocket::readyRead, s, [s] { s->readAll(); });
        connect(s, &QLocalSocket::disconnected, this, &SimLink::onSocketGone);
        connect(s, &QLocalSocket::errorOccurred, this, &SimLink::onSocketGone);
        updateLinkState();
        writePending();
    }
}

void SimLink::onRxConnection() {
    dropGoneHalves();
    while (QLocalSocket* s = rx_.nextPendingConnection()) {
        if (rxSock_ && !replaceIfGone(rxSock_)) {
            s->abort();  // busy: one client at a time
            s->deleteLater();
            continue;
        }
        rxSock_ = s;
        decoder_.resetState();
        inbox_.clear();
        pendingCR_ = false;
        connect(s, &QLocalSocket::readyRead, this, &SimLink::onRxReadyRead);
        connect(s, &QLocalSocket::disconnected, this, &SimLink::onSocketGone);
        connect(s, &QLocalSocket::errorOccurred, this, &SimLink::onSocketGone);
        updateLinkState();
        onRxReadyRead();
    }
}

bool SimLink::replaceIfGone(QPointer<QLocalSocket>& current) {
    if (!peerGone(current)) return false;
    if (linkUp_) {
        resetClient();  // the whole previous client is gone
    } else if (QLocalSocket* old = current.data()) {
        current = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    return true;
}

void SimLink::onRxReadyRead() {
    if (!rxSock_) return;
    const QString text = decoder_.decode(rxSock_->readAll());
    if (inbox_.size() + text.size() > kMaxLineUnits) {
        // No request is that long: a client gone wrong. Cut it off.
        qWarning("quarneld-sim: request line too long, dropping the client");
        resetClient();
        return;
    }
    QStringList lines;
    for (const QChar c : text) {
        if (c == u'\r') {
            lines << inbox_;
            inbox_.clear();
            pendingCR_ = true;
        } else if (c == u'\n') {
            if (!pendingCR_) {
                lines << inbox_;
                inbox_.clear();
            }
            pendingCR_ = false;
        } else {
            inbox_ += c;
            pendingCR_ = false;
        }
    }
    for (const QString& line : lines) {
        if (!rxSock_) break;  // a handler dropped the link
        if (!line.isEmpty()) Q_EMIT lineReceived(line);
    }
}

void SimLink::onSocketGone() {
    auto* s = qobject_cast<QLocalSocket*>(sender());
    if (s && s != txSock_ && s != rxSock_) return;  // an old or refused socket
    // One side gone ends the whole link.
    resetClient();
}

void SimLink::resetClient() {
    const bool had = txSock_ || rxSock_;
    chunkTimer_.stop();
    outbox_.clear();
    dropping_ = false;
    for (QPointer<QLocalSocket>* p : {&txSock_, &rxSock_}) {
        if (QLocalSocket* s = p->data()) {
            *p = nullptr;
            s->disconnect(this);
            s->abort();
            s->deleteLater();
        }
    }
    if (had && linkUp_) {
        linkUp_ = false;
        Q_EMIT clientDisconnected();
    }
    linkUp_ = false;
}

void SimLink::updateLinkState() {
    if (!linkUp_ && txSock_ && rxSock_) {
        linkUp_ = true;
        Q_EMIT clientConnected();
    }
}

}  // namespace quarnel::sim

#include "moc_sim_link.cpp"
