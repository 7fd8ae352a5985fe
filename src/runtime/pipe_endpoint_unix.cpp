#ifndef _WIN32

#include "runtime/pipe_endpoint.h"

#include "runtime/log_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel {

namespace {

// How long opening waits for a service that takes no connection.
constexpr std::chrono::milliseconds kConnectLimit{2000};
// How soon a waiting open notices cancel().
constexpr std::chrono::milliseconds kCancelSlice{20};

// A Unix-domain stream socket connected to the service's listening socket.
// cancel() is shutdown(SHUT_RDWR): it wakes a blocked read or write at once
// and makes every later one fail; close() follows once the I/O thread ended.
class UnixPipeEndpoint final : public PipeEndpoint {
public:
    ~UnixPipeEndpoint() override { close(); }

    std::intptr_t open(const std::string& name) override {
        if (cancelled_.load()) return fail(ECANCELED);
        sockaddr_un addr{};
        if (name.size() >= sizeof(addr.sun_path)) {
            logError(threadLogger(), "Cannot open service socket " + name + ": socket path too long (" +
                                         std::to_string(name.size()) + " bytes, at most " +
                                         std::to_string(sizeof(addr.sun_path) - 1) + ")");
            return fail(ENAMETOOLONG);
        }
        std::string reason;
        if (!ensurePrivateSocketFolder(name, &reason)) {
            logError(threadLogger(), "Refusing service socket " + name + ": " + reason);
            return fail(EACCES);
        }
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.data(), name.size());

        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return fail(errno);
        if (fd < 3) {  // keep clear of the standard streams; a handle must be >= 1
            const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            if (moved < 0) return fail(errno);
            fd = moved;
        }
        if (const int err = connectWithin(fd, addr, kConnectLimit)) {
            if (err == ETIMEDOUT)
                logError(threadLogger(), "Cannot open service socket " + name + ": no connection accepted within " +
                                             std::to_string(kConnectLimit.count()) + " ms");
            ::close(fd);
            return fail(err);
        }
        // Reads and writes block; only the connect is bounded.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
        ucred cred{};
        socklen_t len = sizeof(cred);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) < 0) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
        if (!isTrustedPeerUid(cred.uid, ::getuid())) {
            logError(threadLogger(), "Refusing service socket " + name + ": its peer runs as uid " +
                             std::to_string(cred.uid));
            ::close(fd);
            return fail(EACCES);
        }
        fd_.store(fd);
        if (cancelled_.load()) ::shutdown(fd, SHUT_RDWR);  // cancel() may have missed the new fd
        lastError_ = 0;
        return fd;
    }

    std::size_t read(void* buffer, std::size_t maxBytes) override {
        const int fd = fd_.load();
        if (fd < 0 || cancelled_.load()) return failRead(ECANCELED);
        for (;;) {
            const ssize_t n = ::read(fd, buffer, maxBytes);
            if (n > 0) return static_cast<std::size_t>(n);
            if (n == 0) return failRead(0);  // end of stream: the service hung up
            if (errno == EINTR) continue;
            return failRead(errno);
        }
    }

    bool write(const void* data, std::size_t bytes) override {
        const int fd = fd_.load();
        if (fd < 0 || cancelled_.load()) {
            lastError_ = ECANCELED;
            return false;
        }
        // A stream socket may take a long message in parts.
        auto p = static_cast<const char*>(data);
        while (bytes > 0) {
            const ssize_t n = ::send(fd, p, bytes, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                lastError_ = static_cast<std::uint32_t>(errno);
                return false;
            }
            p += n;
            bytes -= static_cast<std::size_t>(n);
        }
        return true;
    }

    void cancel() override {
        cancelled_.store(true);
        const int fd = fd_.load();
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }

    void close() override {
        const int fd = fd_.exchange(-1);
        if (fd >= 0) ::close(fd);
    }

    bool cancelled() const override { return cancelled_.load(); }

    std::chrono::milliseconds readyPause() const override { return std::chrono::milliseconds(0); }
    std::intptr_t handle() const override { return fd_.load(); }
    std::uint32_t lastError() const override { return lastError_; }

private:
    // Connects the non-blocking socket `fd`; returns 0 or the errno of the
    // failure. A service that accepts nothing (its backlog is full) is waited
    // for at most `limit`, in short slices so that cancel() ends the wait.
    int connectWithin(int fd, const sockaddr_un& addr, std::chrono::milliseconds limit) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + limit;
        auto nextSlice = [&]() -> int {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            return static_cast<int>(std::clamp<long long>(left.count(), 0, kCancelSlice.count()));
        };
        int err = 0;
        for (;;) {
            if (cancelled_.load()) return ECANCELED;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) return 0;
            err = errno;
            if (err == EINTR) continue;
            if (err != EAGAIN) break;
            // Backlog full: try again shortly.
            const int slice = nextSlice();
            if (slice <= 0) return ETIMEDOUT;
            ::poll(nullptr, 0, slice);
        }
        if (err != EINPROGRESS) return err;
        // Under way: wait until it finishes, then read its outcome.
        for (;;) {
            if (cancelled_.load()) return ECANCELED;
            const int slice = nextSlice();
            if (slice <= 0) return ETIMEDOUT;
            pollfd p{fd, POLLOUT, 0};
            const int rc = ::poll(&p, 1, slice);
            if (rc > 0) break;
            if (rc < 0 && errno != EINTR) return errno;
        }
        int soError = 0;
        socklen_t len = sizeof(soError);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) return errno;
        return soError;
    }

    std::intptr_t fail(int err) {
        lastError_ = static_cast<std::uint32_t>(err);
        return -1;
    }
    std::size_t failRead(int err) {
        lastError_ = static_cast<std::uint32_t>(err);
        return 0;
    }

    std::atomic<int> fd_{-1};
    std::atomic<bool> cancelled_{false};
    std::uint32_t lastError_ = 0;  // touched by the I/O thread only
};

}  // namespace

std::unique_ptr<PipeEndpoint> makePipeEndpoint() { return std::make_unique<UnixPipeEndpoint>(); }

bool isTrustedPeerUid(unsigned peerUid, unsigned ownUid) { return peerUid == ownUid || peerUid == 0; }

bool ensurePrivateSocketFolder(const std::string& socketPath, std::string* reason) {
    const auto slash = socketPath.rfind('/');
    if (slash == std::string::npos) return true;  // relative to the working folder: the caller's choice
    const std::string folder = slash == 0 ? "/" : socketPath.substr(0, slash);

    struct stat st {};
    if (::lstat(folder.c_str(), &st) < 0) {
        if (errno != ENOENT) {
            *reason = "cannot inspect " + folder + ": " + std::strerror(errno);
            return false;
        }
        // Missing: create it private, so nobody else can take the name first.
        if (::mkdir(folder.c_str(), 0700) < 0 && errno != EEXIST) {
            *reason = "cannot create " + folder + ": " + std::strerror(errno);
            return false;
        }
        if (::lstat(folder.c_str(), &st) < 0) {
            *reason = "cannot inspect " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        *reason = folder + " is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid() && st.st_uid != 0) {
        *reason = folder + " belongs to uid " + std::to_string(st.st_uid);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *reason = folder + " is writable by other users";
        return false;
    }
    return true;
}

}  // namespace quarnel

#endif
