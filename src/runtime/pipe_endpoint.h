#pragma once

// One direction of the service link, opened as a client. Blocking reads and
// writes run on an I/O thread; cancel() may be called from any other thread.
// Qt-free so the Windows build can be cross-compiled and tested on its own.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarnel {

class PipeEndpoint {
public:
    virtual ~PipeEndpoint() = default;

    // Opens the existing endpoint `name`. Returns the handle (>= 1) or -1;
    // on failure lastError() holds the cause (GetLastError / errno).
    virtual std::intptr_t open(const std::string& name) = 0;

    // Reads at most maxBytes into buffer. Returns the byte count (> 0), or 0
    // when the read failed or the peer closed the stream; lastError() then
    // holds the cause (0 for a plain end of stream).
    virtual std::size_t read(void* buffer, std::size_t maxBytes) = 0;

    // Writes all bytes with one write call; false on failure (see lastError()).
    virtual bool write(const void* data, std::size_t bytes) = 0;

    // Ends every pending and later read or write on the handle from any
    // thread. Does not close: close() follows once the I/O thread has ended.
    // Safe to call repeatedly.
    virtual void cancel() = 0;

    // Whether cancel() was called: a failure after it is the owner's doing.
    virtual bool cancelled() const = 0;

    // Closes the handle; only the first call does anything.
    virtual void close() = 0;

    // How long the thread waits after opening before it reports the pipe
    // ready: a named pipe instance is given a moment; a connected Unix socket
    // was accepted and is ready at once.
    virtual std::chrono::milliseconds readyPause() const = 0;

    virtual std::intptr_t handle() const = 0;
    virtual std::uint32_t lastError() const = 0;
};

// The endpoint of the platform being built for.
std::unique_ptr<PipeEndpoint> makePipeEndpoint();

#ifndef _WIN32
// A service socket is trusted only when its owner is the user or root.
bool isTrustedPeerUid(unsigned peerUid, unsigned ownUid);

// Makes sure the folder that holds the sockets is private: creates it with
// mode 0700 when missing; accepts an existing one only when it is a real
// directory owned by the user (or root) and not writable by others.
// On refusal returns false and fills `reason`.
bool ensurePrivateSocketFolder(const std::string& socketPath, std::string* reason);
#endif

}  // namespace quarnel
