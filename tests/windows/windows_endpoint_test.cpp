// Runs under Wine: the Windows pipe endpoint against named pipes created here
// the way the service creates them.
#include "runtime/pipe_endpoint.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using quarnel::PipeEndpoint;

namespace {

// A failed check is counted and the run goes on, so one run reports all the cases; main() turns
// the count into the exit code.
int failures = 0;

void check(bool ok, const char* what, unsigned long detail = 0) {
    std::printf("%s: %s (%lu)\n", ok ? "ok" : "FAIL", what, detail);
    if (!ok) ++failures;
}

// Two bytes for each UTF-16 unit, low byte first, with CR LF as the end of the line. "x" becomes
// 78 00 0D 00 0A 00.
std::string wire(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text + u"\r\n") {
        bytes.push_back(char(u & 0xFF));
        bytes.push_back(char(u >> 8));
    }
    return bytes;
}

// The process id keeps the names of two runs at the same time apart; the tag separates the cases
// within one run.
std::string base(const char* tag) {
    return "\\\\.\\pipe\\quarnel_test_" + std::to_string(GetCurrentProcessId()) + "_" + tag;
}

// Copies character by character, which is right only for plain ASCII such as the names built by
// base().
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The service's side of one pipe.
HANDLE createServerPipe(const std::string& name) {
    // A single instance in byte mode: message borders are not kept, so one write may arrive in
    // several reads. The pipe is blocking and not overlapped, so the service's calls wait until
    // they are done.
    return CreateNamedPipeW(widen(name).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                            65536, 65536, 0, nullptr);
}

bool serverWrite(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    // A short write counts as a failure too.
    return WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

std::string serverRead(HANDLE h, std::size_t count) {
    std::string out;
    char buf[4096];
    while (out.size() < count) {
        DWORD got = 0;
        // Never asks for more than is still missing, so bytes of a following line stay in the
        // pipe: for 5000 bytes it asks for 4096 and then for the rest. An error ends the loop, and
        // the short result fails the caller's comparison.
        if (!ReadFile(h, buf, DWORD(std::min(sizeof buf, count - out.size())), &got, nullptr) || got == 0) break;
        out.append(buf, got);
    }
    return out;
}

// Reads through the endpoint until `count` bytes arrived, as the reader thread does.
std::string clientRead(PipeEndpoint& e, std::size_t count, int* reads) {
    std::string out;
    char buf[1024];
    while (out.size() < count) {
        const std::size_t got = e.read(buf, sizeof buf);
        // Zero means the end or an error, so it is not counted as a read.
        if (got == 0) break;
        ++*reads;
        out.append(buf, got);
    }
    return out;
}

// Ends a thread blocked in the endpoint, repeating the cancel as the transport does.
template <typename Done>
bool cancelUntil(PipeEndpoint& e, Done done) {
    // Gives up after 250 rounds of 20 ms, about 5 seconds. done() is asked once more at the end,
    // since the last cancel may have worked during the last sleep.
    for (int i = 0; i < 250 && !done(); ++i) {
        e.cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

}  // namespace

// Runs the cases one after the other, each in a block with pipes and endpoints of its own. This
// program plays the service with plain Win32 calls, while the client side goes through
// PipeEndpoint alone. Blocking calls that have to overlap run on a second thread.
int main() {
    // 1. No service: the open fails.
    {
        auto e = quarnel::makePipeEndpoint();
        const auto h = e->open(base("missing") + "_tx");
        check(h == -1 && e->lastError() == ERROR_FILE_NOT_FOUND, "open fails with no server", e->lastError());
    }

    // 2. Lines both ways, including one longer than a read.
    {
        const std::string name = base("link");
        // The names are seen from the service: it writes to _tx and reads from _rx. The client's
        // reader therefore opens _tx and its writer _rx.
        HANDLE tx = createServerPipe(name + "_tx"), rx = createServerPipe(name + "_rx");
        check(tx != INVALID_HANDLE_VALUE && rx != INVALID_HANDLE_VALUE, "server pipes created", GetLastError());
        auto reader = quarnel::makePipeEndpoint();
        auto writer = quarnel::makePipeEndpoint();
        const auto hr = reader->open(name + "_tx");
        const auto hw = writer->open(name + "_rx");
        check(hr >= 1 && hw >= 1, "client opens both pipes", reader->lastError());
        ConnectNamedPipe(tx, nullptr);  // already connected: ERROR_PIPE_CONNECTED
        ConnectNamedPipe(rx, nullptr);

        // Holds letters beyond ASCII and a character that takes two UTF-16 units, to show that the
        // endpoint passes bytes on without converting them.
        const std::string down = wire(u"{\"reqId\":\"a\",\"data\":\"Gr\u00fc\u00dfe \U0001F600\"}") + wire(std::u16string(1500, u'x'));
        // The pipe blocks, so the write gets its own thread and cannot hold up the reads below.
        std::thread service([&] { serverWrite(tx, down); });
        int reads = 0;
        const std::string got = clientRead(*reader, down.size(), &reads);
        service.join();
        check(got == down, "service to client bytes arrive unchanged", DWORD(got.size()));
        // The long line alone is 1500 + 2 units, 3004 bytes, and two reads of 1024 cannot hold
        // that.
        check(reads >= 3, "a long message takes several reads of at most 1024 bytes", DWORD(reads));

        const std::string up = wire(u"{\"reqId\":\"b\",\"type\":\"procedure\"}");
        const bool sent = writer->write(up.data(), up.size());
        check(sent, "client write", writer->lastError());
        check(serverRead(rx, up.size()) == up, "client to service bytes arrive unchanged");

        // 3. CancelIoEx from another thread ends a blocked read.
        bool ended = false;
        // Starts at 1, so that a 0 can only come from the read itself.
        std::size_t result = 1;
        std::thread blocked([&] {
            char buf[1024];
            result = reader->read(buf, sizeof buf);
            ended = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        check(!ended, "read blocks while the pipe is idle");
        const bool cancelled = cancelUntil(*reader, [&] { return ended; });
        blocked.join();
        check(cancelled && result == 0, "cancel ends a blocked read", reader->lastError());
        check(reader->lastError() == ERROR_OPERATION_ABORTED, "cancelled read reports ERROR_OPERATION_ABORTED",
              reader->lastError());
        char buf[16];
        check(reader->read(buf, sizeof buf) == 0, "reads after cancel fail at once");
        reader->close();
        reader->close();  // a second close does nothing
        check(reader->handle() == -1, "closed endpoint has no handle");
        writer->close();
        CloseHandle(tx);
        CloseHandle(rx);
    }

    // 4. The service going away fails the blocked read and later writes.
    {
        const std::string name = base("drop");
        HANDLE tx = createServerPipe(name + "_tx"), rx = createServerPipe(name + "_rx");
        auto reader = quarnel::makePipeEndpoint();
        auto writer = quarnel::makePipeEndpoint();
        check(reader->open(name + "_tx") >= 1 && writer->open(name + "_rx") >= 1, "client opens both pipes again");
        bool ended = false;
        std::size_t result = 1;
        std::thread blocked([&] {
            char b[1024];
            result = reader->read(b, sizeof b);
            ended = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        DisconnectNamedPipe(tx);
        CloseHandle(tx);
        for (int i = 0; i < 250 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ended) reader->cancel();
        blocked.join();
        const DWORD err = reader->lastError();
        // Windows has two codes for a pipe whose other end is gone, and either is accepted.
        check(result == 0 && (err == ERROR_BROKEN_PIPE || err == ERROR_PIPE_NOT_CONNECTED),
              "server disconnect fails the read", err);
        // The second pipe is taken down before the write, which then finds no service at the other
        // end.
        DisconnectNamedPipe(rx);
        CloseHandle(rx);
        const std::string bytes = wire(u"late");
        const bool wrote = writer->write(bytes.data(), bytes.size());
        check(!wrote, "write after the service left fails", writer->lastError());
    }

    std::printf("%s\n", failures == 0 ? "all passed" : "failures");
    return failures == 0 ? 0 : 1;
}
