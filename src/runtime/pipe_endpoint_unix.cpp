#ifndef _WIN32

#include "runtime/pipe_endpoint.h"

#include "runtime/log_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarnel {

namespace {

// A Unix-domain stream socket connected to the service's listening socket.
// cancel() is shutdown(SHUT_RDWR): it wakes a blocked read or write at once
// and makes every later one fail; close() follows once the I/O thread ended.
class UnixPipeEndpoint final : public PipeEndpoint {
public:
    ~UnixPipeEndpoint() override { close(); }

    std::intptr_t open(const std::string& name) override {
        if (cancelled_.load()) return fail(ECANCELED);
        std::string reason;
        if (!ensurePrivateSocketFolder(name, &reason)) {
            logError(threadLogger(), "Refusing service socket " + name + ": " + reason);
            return fail(EACCES);
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (name.size() >= sizeof(addr.sun_path)) return fail(ENAMETOOLONG);
        std::memcpy(addr.sun_path, name.data(), name.size());

        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return fail(errno);
        if (fd < 3) {  // keep clear of the standard streams; a handle must be >= 1
            const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            if (moved < 0) return fail(errno);
            fd = moved;
        }
        int rc;
        do {
            rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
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

    std::intptr_t handle() const override { return fd_.load(); }
    std::uint32_t lastError() const override { return lastError_; }

private:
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
