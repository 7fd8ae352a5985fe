/*
 * Plays the service's end of the client's link over two Unix sockets, and captures what the
 * process logs. TestPeer listens on base paths ending in _tx, where it writes, and _rx, where it
 * reads; lines travel as UTF-16LE ended by CR LF. Received bytes gather in inbound_, from which
 * takeLine cuts whole lines for readLine or for the responder thread. While that thread runs it is
 * the reader, so the closing methods stop it first. LogCapture is separate: it points descriptor 1
 * at a scratch file for as long as it lives.
 */
#include "support/test_peer.h"

#include "runtime/log_output.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel::test {

namespace {

// Removes a leftover socket file first, since bind fails on a path that exists.
int listenAt(const std::string& path) {
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, which leaves room for the closing zero
    // byte.
    if (path.size() >= sizeof(addr.sun_path)) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(addr.sun_path, path.data(), path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0 || ::listen(fd, 4) < 0)
        throw std::runtime_error("bind/listen " + path + ": " + std::strerror(errno));
    return fd;
}

// Also true when the other side has hung up: poll reports that as an event, and the read that
// follows returns 0.
bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// One send may take only part of the data, so it loops. MSG_NOSIGNAL turns a closed client into a
// false result instead of a SIGPIPE that would end the test program.
bool writeAll(int fd, const char* p, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

// The same loop with write, because send works on sockets only and the captured log may go to a
// file, pipe or terminal.
bool writeFile(int fd, const char* p, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Marks the descriptor as gone, so hangUp can run again from the destructor without closing a
    // reused number.
    fd = -1;
}

}  // namespace

QString scratchRoot() {
    const QByteArray run = qgetenv("XDG_RUNTIME_DIR");
    return run.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(run);
}

TestPeer::TestPeer(std::string basePath) : base_(std::move(basePath)) {
    listenTx_ = listenAt(base_ + "_tx");
    listenRx_ = listenAt(base_ + "_rx");
}

TestPeer::~TestPeer() {
    stopResponder();
    hangUp();
}

bool TestPeer::acceptClient(int timeoutMs) {
    // Takes _tx and then _rx, each with the full timeout, so the call can last twice as long. A
    // side already accepted is kept, which lets a test call acceptTx first and this later.
    for (auto [listener, conn] : {std::pair{listenTx_, &tx_}, std::pair{listenRx_, &rx_}}) {
        if (*conn >= 0) continue;
        if (listener < 0 || !waitReadable(listener, timeoutMs)) return false;
        *conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (*conn < 0) return false;
    }
    return true;
}

bool TestPeer::acceptTx(int timeoutMs) {
    if (tx_ >= 0) return true;
    if (listenTx_ < 0 || !waitReadable(listenTx_, timeoutMs)) return false;
    tx_ = ::accept4(listenTx_, nullptr, nullptr, SOCK_CLOEXEC);
    return tx_ >= 0;
}

// Low byte first, whatever the machine's byte order: "A" becomes 41 00 0D 00 0A 00, six bytes for
// three UTF-16 units.
QByteArray TestPeer::wire(const QString& text) {
    QByteArray bytes;
    const QString line = text + QStringLiteral("\r\n");
    bytes.resize(line.size() * 2);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t u = line.at(i).unicode();
        bytes[2 * i] = char(u & 0xFF);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

bool TestPeer::sendRaw(const QByteArray& bytes) { return tx_ >= 0 && writeAll(tx_, bytes.constData(), bytes.size()); }

// The cuts are ascending offsets from the start, not lengths: ten bytes with cuts 3 and 7 go out
// as pieces of 3, 4 and 3. This lets a test break a line, or even one character, between two
// sends.
bool TestPeer::sendSplit(const QByteArray& bytes, const std::vector<qsizetype>& cuts, int pauseMs) {
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        if (!sendRaw(bytes.mid(from, cut - from))) return false;
        from = cut;
        ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
    }
    return sendRaw(bytes.mid(from));
}

bool TestPeer::sendLine(const QString& text) { return sendRaw(wire(text)); }

std::optional<QString> TestPeer::takeLine() {
    // Line end is CR LF as UTF-16LE, at an even offset.
    for (qsizetype i = 0; i + 3 < inbound_.size(); i += 2) {
        if (inbound_[i] == '\r' && inbound_[i + 1] == 0 && inbound_[i + 2] == '\n' && inbound_[i + 3] == 0) {
            const QString line = QString::fromUtf16(reinterpret_cast<const char16_t*>(inbound_.constData()), i / 2);
            inbound_.remove(0, i + 4);
            return line;
        }
    }
    return std::nullopt;
}

std::optional<QString> TestPeer::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered come first, as one read may have brought several; they are
        // returned even when the timeout is 0.
        if (auto line = takeLine()) return line;
        if (rx_ < 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitReadable(rx_, int(left.count()))) return std::nullopt;
        char buf[65536];
        const ssize_t n = ::read(rx_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        inbound_.append(buf, n);
    }
}

void TestPeer::startResponder(std::function<std::vector<QString>(const QString&)> answer) {
    startRawResponder([answer = std::move(answer)](const QString& request) {
        QByteArray out;
        // Replies to one request are joined and sent together, in order; an empty list sends
        // nothing.
        for (const QString& reply : answer(request)) out += wire(reply);
        return out;
    });
}

// The answer function runs on the responder's thread, so what it shares with the test needs its
// own protection. The thread uses inbound_ and rx_ without a lock; do not call readLine or
// clientClosed while it runs.
void TestPeer::startRawResponder(std::function<QByteArray(const QString&)> answer) {
    stopResponder();
    responderStop_ = false;
    responder_ = std::thread([this, answer = std::move(answer)] {
        while (!responderStop_) {
            auto line = takeLine();
            if (!line) {
                if (rx_ < 0) return;
                // The short wait lets the loop notice a stop request within about 50 ms when the
                // client is silent.
                if (!waitReadable(rx_, 50)) continue;
                char buf[65536];
                const ssize_t n = ::read(rx_, buf, sizeof buf);
                if (n <= 0) return;
                inbound_.append(buf, n);
                continue;
            }
            const QByteArray out = answer(*line);
            if (!out.isEmpty() && !sendRaw(out)) return;
        }
    });
}

// Returns only once the thread has ended, after which the caller may close the sockets or read
// from them. Harmless when no responder runs.
void TestPeer::stopResponder() {
    responderStop_ = true;
    if (responder_.joinable()) responder_.join();
}

void TestPeer::hangUp() {
    stopResponder();
    closeFd(tx_);
    closeFd(rx_);
    closeFd(listenTx_);
    closeFd(listenRx_);
    ::unlink((base_ + "_tx").c_str());
    ::unlink((base_ + "_rx").c_str());
}

// Drops only the connection the client writes to; _tx and both listeners stay open, so the client
// meets a half-broken link.
void TestPeer::closeReadSide() {
    stopResponder();
    closeFd(rx_);
}

// Reads until the end of the stream or an error, because data the client sent before closing would
// otherwise hide the close. What arrives on _rx is kept for takeLine. Without a connection the
// result is false.
bool TestPeer::clientClosed(int timeoutMs) {
    // On "_rx" when connected, else on "_tx" (the client never writes there).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = rx_ >= 0 ? rx_ : tx_;
    while (fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitReadable(fd, int(left.count()))) return false;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return true;
        if (fd == rx_) inbound_.append(buf, n);
    }
    return false;
}

LogCapture::LogCapture() {
    std::string tmpl = scratchRoot().toStdString() + "/log-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path_ = tmpl;
    ::fflush(stdout);
    quarnel::flushLogs();  // lines logged before go where they were meant to
    // Keeps the real standard output under another descriptor, so the destructor can put it back.
    savedFd_ = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
}

LogCapture::~LogCapture() {
    ::fflush(stdout);
    // Flushed while descriptor 1 still points at the file; later, buffered lines would miss the
    // capture.
    quarnel::flushLogs();
    ::dup2(savedFd_, 1);
    ::close(savedFd_);
    QFile file(QString::fromStdString(path_));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray all = file.readAll();
        // Replays the captured text on the restored output, so the test's log still shows it.
        writeFile(1, all.constData(), all.size());
    }
    ::unlink(path_.c_str());
}

QString LogCapture::text() const {
    ::fflush(stdout);
    quarnel::flushLogs();
    // Opening by path gives the reader its own file position, so a look in the middle of a test
    // does not move the place where logging writes next.
    QFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QStringList LogCapture::linesContaining(const QString& fragment) const {
    QStringList out;
    for (const QString& line : text().split(u'\n'))
        if (line.contains(fragment)) out << line;
    return out;
}

}  // namespace quarnel::test
