#ifdef _WIN32

#include "runtime/pipe_endpoint.h"

#include <windows.h>

namespace quarnel {

namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// A client handle on a named pipe that the service created; blocking,
// non-overlapped I/O. cancel() is CancelIoEx on the handle; because a
// CancelIoEx that lands between two reads cancels nothing, the flag makes
// later calls fail and the owner repeats cancel() until the thread ended.
class WindowsPipeEndpoint final : public PipeEndpoint {
public:
    ~WindowsPipeEndpoint() override { close(); }

    std::intptr_t open(const std::string& name) override {
        if (cancelled_.load()) {
            lastError_ = ERROR_OPERATION_ABORTED;
            return -1;
        }
        HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            lastError_ = GetLastError();
            return -1;
        }
        handle_.store(h);
        if (cancelled_.load()) CancelIoEx(h, nullptr);
        lastError_ = 0;
        return reinterpret_cast<std::intptr_t>(h);
    }

    std::size_t read(void* buffer, std::size_t maxBytes) override {
        for (;;) {
            HANDLE h = usableHandle();
            if (h == INVALID_HANDLE_VALUE) return 0;
            DWORD got = 0;
            if (!ReadFile(h, buffer, static_cast<DWORD>(maxBytes), &got, nullptr)) {
                lastError_ = GetLastError();
                return 0;
            }
            if (got > 0) return got;
            // A zero-byte message: nothing to deliver, read again.
        }
    }

    bool write(const void* data, std::size_t bytes) override {
        HANDLE h = usableHandle();
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        if (!WriteFile(h, data, static_cast<DWORD>(bytes), &written, nullptr)) {
            lastError_ = GetLastError();
            return false;
        }
        return true;
    }

    void cancel() override {
        cancelled_.store(true);
        HANDLE h = handle_.load();
        if (h != INVALID_HANDLE_VALUE) CancelIoEx(h, nullptr);
    }

    void close() override {
        HANDLE h = handle_.exchange(INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }

    bool cancelled() const override { return cancelled_.load(); }

    std::chrono::milliseconds readyPause() const override { return std::chrono::milliseconds(50); }
    std::intptr_t handle() const override {
        HANDLE h = handle_.load();
        return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h);
    }
    std::uint32_t lastError() const override { return lastError_; }

private:
    // The open handle, or INVALID_HANDLE_VALUE (with lastError_ set) when
    // there is none or cancel() was called.
    HANDLE usableHandle() {
        HANDLE h = handle_.load();
        if (h == INVALID_HANDLE_VALUE || cancelled_.load()) {
            lastError_ = ERROR_OPERATION_ABORTED;
            return INVALID_HANDLE_VALUE;
        }
        return h;
    }

    std::atomic<HANDLE> handle_{INVALID_HANDLE_VALUE};
    std::atomic<bool> cancelled_{false};
    DWORD lastError_ = 0;  // touched by the I/O thread only
};

}  // namespace

std::unique_ptr<PipeEndpoint> makePipeEndpoint() { return std::make_unique<WindowsPipeEndpoint>(); }

}  // namespace quarnel

#endif
