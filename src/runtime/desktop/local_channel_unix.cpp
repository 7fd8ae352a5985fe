/*
 * Carries one short request and one short reply between processes. On the listening side,
 * UnixServer accepts connections and wraps each in a UnixPeer, which collects input up to the read
 * limit and later sends the reply, all from the event loop. On the asking side, connectTo() opens
 * a blocking socket, which probeLocalChannel() merely closes again and exchangeLine() uses for a
 * request and its answer. Both sides compare the peer's uid with their own before exchanging
 * bytes. listen() removes any socket file at its path, so callers must probe first.
 */
#ifndef _WIN32
// A Unix-domain stream socket driven by QSocketNotifier: the instance channel
// needs a handful of bytes each way, not a network module and its libraries
// at every start.
#include "runtime/desktop/local_channel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel {

namespace {

// Reads errno, so it has to run right after the failing call, before anything else can change it.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool socketAddress(const QString& path, sockaddr_un* address, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    // A path as long as sun_path is refused too, so that a zero byte from the memset always ends
    // it. Where sun_path has 108 bytes, 107 is the longest path accepted.
    if (native.isEmpty() || size_t(native.size()) >= sizeof address->sun_path) {
        *error = QStringLiteral("the socket path is empty or too long: %1").arg(path);
        return false;
    }
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// The uid of the process at the other end, or none.
std::optional<uid_t> peerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials, so the other process can't simply claim a uid in what
    // it sends.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

// The folder is private already; this also turns away a process of another
// user that was handed a descriptor to it.
bool sameUser(int fd) { return peerUid(fd) == ::geteuid(); }

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

class UnixPeer final : public LocalChannelPeer {
public:
    UnixPeer(int fd, qsizetype readLimit, QObject* parent)
        : LocalChannelPeer(parent),
          fd_(fd),
          readLimit_(readLimit),
          reading_(fd, QSocketNotifier::Read),
          writing_(fd, QSocketNotifier::Write) {
        // A socket is writable nearly all the time, so this notifier would fire constantly.
        // writeSome() turns it on only when the system's send buffer is full.
        writing_.setEnabled(false);
        connect(&reading_, &QSocketNotifier::activated, this, [this] { readSome(); });
        connect(&writing_, &QSocketNotifier::activated, this, [this] { writeSome(); });
    }
    // Closes without emitting closed(), which only finish() does; this covers peers still open
    // when their server is destroyed.
    ~UnixPeer() override { closeSocket(); }

    QByteArray received() const override { return received_; }

    void replyAndClose(const QByteArray& bytes) override {
        if (fd_ < 0) return;
        // Without this, more input or a hang-up by the peer could reach readSome() and end the
        // connection before the reply is out.
        reading_.setEnabled(false);
        unsent_ += bytes;
        // Tries to send at once. If everything fits, closed() is emitted before replyAndClose()
        // returns, so callers must be ready for that.
        writeSome();
    }

    void abort() override { finish(); }

private:
    void readSome() {
        const qsizetype room = readLimit_ - received_.size();
        // received_ never shrinks, so once full it stays full. The notifier must go off, since it
        // would keep firing for bytes left unread.
        if (room <= 0) {
            // Whatever else comes stays with the system until the peer is answered.
            reading_.setEnabled(false);
            return;
        }
        char buffer[256];
        // Reads one piece per wake. With a limit of 300 and enough waiting, the first wake takes
        // 256 bytes and the next 44; the notifier fires again while data remains.
        const ssize_t n = ::read(fd_, buffer, size_t(std::min<qsizetype>(room, qsizetype(sizeof buffer))));
        if (n > 0) {
            received_.append(buffer, qsizetype(n));
            // A slot may answer and close the peer during this signal, so no member is touched
            // afterwards.
            emit readyRead();
            return;
        }
        // These mean that nothing could be read just now, not that the connection ended; the
        // notifier will call again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        finish();  // closed by the other side, or broken
    }

    void writeSome() {
        while (!unsent_.isEmpty()) {
            // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
            // default end the whole process.
            const ssize_t n = ::send(fd_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL);
            if (n > 0) {
                unsent_.remove(0, qsizetype(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writing_.setEnabled(true);
                return;
            }
            break;  // the peer is gone; nothing left to tell it
        }
        finish();
    }

    void finish() {
        // The descriptor doubles as the open flag, so closed() is emitted at most once.
        // deleteLater() is used because this often runs inside a signal from the object's own
        // notifier.
        if (fd_ < 0) return;
        closeSocket();
        emit closed();
        deleteLater();
    }

    void closeSocket() {
        // The notifiers go off before the close, because the system may give the same descriptor
        // number to the next file opened.
        reading_.setEnabled(false);
        writing_.setEnabled(false);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    qsizetype readLimit_;
    QSocketNotifier reading_;
    QSocketNotifier writing_;
    QByteArray received_;
    QByteArray unsent_;
};

class UnixServer final : public LocalChannelServer {
public:
    UnixServer(int fd, QByteArray path, qsizetype readLimit)
        : fd_(fd), path_(std::move(path)), readLimit_(readLimit), accepting_(fd, QSocketNotifier::Read) {
        connect(&accepting_, &QSocketNotifier::activated, this, [this] { acceptAll(); });
    }
    ~UnixServer() override {
        // Removes the socket file as well, so that a later start finds no file instead of a
        // refused connection. Remaining peers are children and go afterwards, in the QObject
        // destructor.
        accepting_.setEnabled(false);
        ::close(fd_);
        ::unlink(path_.constData());
    }

private:
    void acceptAll() {
        for (;;) {
            // Several connections may be waiting behind one wake, so this loops until accept4()
            // has none. The flags are given here because Linux doesn't pass them on from the
            // listening socket.
            const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (peer < 0) {
                if (errno == EINTR) continue;
                return;  // none left (or a passing failure; the next wake retries)
            }
            // A uid that can't be read compares unequal to any value, so such a peer is turned
            // away as well.
            if (!sameUser(peer)) {
                ::close(peer);
                continue;
            }
            emit peerArrived(new UnixPeer(peer, readLimit_, this));
        }
    }

    int fd_;
    QByteArray path_;
    qsizetype readLimit_;
    QSocketNotifier accepting_;
};

// A connected, blocking socket to a process of this user, or -1 with
// `result` saying why not. Only a missing socket and a refused connection
// mean that nobody runs; a full backlog or a time-out say nothing either way.
int connectTo(const QString& path, int timeoutMs, LocalExchange* result) {
    sockaddr_un address;
    // The result starts out as failed, so the early returns only need to fill in the error.
    if (!socketAddress(path, &address, &result->error)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result->error = systemError("socket");
        return -1;
    }
    // Connecting waits only while the instance's backlog is full.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The send time-out set above also limits connect() on a Unix socket: 1500 ms becomes 1 s and
    // 500000 µs. Expiry arrives as an error other than a refusal, so it's reported as failed, not
    // as notRunning.
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        const std::optional<uid_t> owner = peerUid(fd);
        if (owner == ::geteuid()) return fd;
        result->error = owner ? QStringLiteral("the process listening on %1 runs as uid %2, not as you")
                                    .arg(path)
                                    .arg(*owner)
                              : systemError("getsockopt");
        result->status = LocalExchange::failed;
        ::close(fd);
        return -1;
    }
    // Saved first, since building the message may change errno and the status below depends on it.
    const int reason = errno;
    result->error = systemError("connect");
    result->status = reason == ENOENT || reason == ECONNREFUSED ? LocalExchange::notRunning : LocalExchange::failed;
    ::close(fd);
    return -1;
}

bool writeAll(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline, QString* error) {
    while (!bytes.isEmpty()) {
        // The socket is blocking, so MSG_DONTWAIT makes a full buffer return at once and leaves
        // the waiting to poll(), which can follow the deadline.
        const ssize_t n = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes = bytes.sliced(qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            // Asks for the remaining time on each turn, so that many small writes can't stretch
            // the total beyond the deadline.
            if (::poll(&ready, 1, int(deadline.remainingTime())) > 0) continue;
            *error = QStringLiteral("the request could not be sent in time");
            return false;
        }
        *error = systemError("send");
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<LocalChannelServer> LocalChannelServer::listen(const QString& path, qsizetype readLimit,
                                                               QString* error) {
    sockaddr_un address;
    if (!socketAddress(path, &address, error)) return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = systemError("socket");
        return {};
    }
    // A socket file at the path belongs to an instance that is gone (the
    // caller has found nobody answering on it).
    ::unlink(address.sun_path);
    // Nobody can connect before listen(), so the mode is set in between.
    const char* step = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ? "bind"
                       : ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0                           ? "chmod"
                       : ::listen(fd, SOMAXCONN) != 0                                                 ? "listen"
                                                                                                      : nullptr;
    // The chain above stops at the first call that fails, so errno still belongs to the step named
    // here.
    if (step) {
        *error = systemError(step);
        ::close(fd);
        return {};
    }
    // Hands over the encoded path, the very bytes that were bound, for the destructor to unlink.
    return std::make_unique<UnixServer>(fd, QByteArray(address.sun_path), readLimit);
}

bool localChannelFolderIsPrivate(const QString& path, QString* why) {
    const QString folder = folderOf(path);
    struct stat st {};
    // lstat() looks at a link itself; stat() would follow it and the link test below could never
    // match.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno == ENOENT) return true;
        *why = systemError("lstat");
        return false;
    }
    // The first test that applies gives the reason. Only write access for others counts: mode 0755
    // passes, while 0775 has the group write bit and is refused.
    if (S_ISLNK(st.st_mode))
        *why = QStringLiteral("the folder %1 is a symbolic link").arg(folder);
    else if (!S_ISDIR(st.st_mode))
        *why = QStringLiteral("%1 is not a folder").arg(folder);
    else if (st.st_uid != ::geteuid())
        *why = QStringLiteral("the folder %1 belongs to uid %2, not to you").arg(folder).arg(st.st_uid);
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        *why = QStringLiteral("the folder %1 is writable by other users (mode %2)")
                   .arg(folder)
                   .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

LocalProbe probeLocalChannel(const QString& path, int timeoutMs) {
    LocalProbe probe;
    LocalExchange exchange;
    // Connecting is the whole probe and no bytes are sent; a listening UnixPeer just sees the end
    // of input and finishes.
    const int fd = connectTo(path, timeoutMs, &exchange);
    if (fd >= 0) {
        ::close(fd);
        probe.status = LocalProbe::answers;
        return probe;
    }
    probe.status = exchange.status == LocalExchange::notRunning ? LocalProbe::nobody : LocalProbe::unknown;
    probe.error = exchange.error;
    return probe;
}

LocalExchange exchangeLine(const QString& path, const QByteArray& request, qsizetype maxReplyBytes, int timeoutMs) {
    LocalExchange result;
    if (!localChannelFolderIsPrivate(path, &result.error)) return result;
    // Started before connecting, so time spent there is taken off what sending and reading may
    // use.
    const QDeadlineTimer deadline(timeoutMs);
    const int fd = connectTo(path, timeoutMs, &result);
    if (fd < 0) return result;
    if (writeAll(fd, request, deadline, &result.error)) {
        QByteArray line;
        for (;;) {
            // The line feed is looked for before the length is tested, so a reply whose line feed
            // is exactly the last allowed byte still counts. Bytes after it are dropped.
            const qsizetype end = line.indexOf('\n');
            if (end >= 0) {
                result.status = LocalExchange::answered;
                result.line = line.first(end);
                break;
            }
            if (line.size() >= maxReplyBytes) {
                result.error = QStringLiteral("the reply is too long");
                break;
            }
            pollfd ready{fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) {
                result.error = polled == 0 ? QStringLiteral("no answer in time") : systemError("poll");
                break;
            }
            char buffer[512];
            // Never asks for more than the limit leaves, so line can't grow beyond maxReplyBytes.
            const ssize_t n =
                ::read(fd, buffer, size_t(std::min<qsizetype>(maxReplyBytes - line.size(), qsizetype(sizeof buffer))));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // End of input before a line feed is an error even if part of a line came; that
                // part isn't returned.
                result.error = n == 0 ? QStringLiteral("the instance closed the channel without answering")
                                      : systemError("read");
                break;
            }
            line.append(buffer, qsizetype(n));
        }
    }
    ::close(fd);
    return result;
}

}  // namespace quarnel
#endif
