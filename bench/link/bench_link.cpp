// Service link throughput: one large response and many small round trips,
// each next to the same bytes moved over raw sockets. Prints `name: value`.
#include "client/rpc_client.h"
#include "protocol/channel_desktop.h"
#include "runtime/rpc_transport_windows.h"
#include "support/await_task.h"
#include "support/test_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace quarnel;
using nlohmann::ordered_json;
using quarnel::test::awaitTask;
using quarnel::test::TestPeer;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

FILE* figures = stdout;

void print(const char* name, double value) {
    std::fprintf(figures, "%s: %.3f\n", name, value);
    std::fflush(figures);
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// Reads with 1024-byte reads, as the transport does, until a UTF-16LE CR LF
// ends the buffer; returns the line converted to text.
QString readLineDirect(int fd, QByteArray& buf) {
    char chunk[1024];
    for (;;) {
        const qsizetype n = buf.size();
        if (n >= 4 && n % 2 == 0 && buf.endsWith(QByteArray("\r\0\n\0", 4)))
            break;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) return {};
        buf.append(chunk, got);
    }
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.constData()), buf.size() / 2 - 2);
    buf.clear();
    return text;
}

struct Link {
    QTemporaryDir dir{quarnel::test::scratchRoot() + "/bench-XXXXXX"};
    std::string base = (dir.path() + "/quarneld").toStdString();
    TestPeer peer{base};
    RPCTransportWindows transport{base};
    MethodChannelDesktop method{transport};
    EventChannelDesktop events{transport};

    Link() {
        awaitTask(transport.start());
        peer.acceptClient();
    }
};

// A response on the wire, built once; the peer only writes the request's
// reqId into it, so the service side costs next to nothing.
class CannedResponse {
public:
    explicit CannedResponse(const QByteArray& dataJson)
        : bytes_(TestPeer::wire(QString::fromUtf8(R"({"reqId":")" + QByteArray(36, '0') + R"(","type":"procedure","data":)" +
                                                  dataJson + "}"))) {}

    QByteArray answer(const QString& request) {
        const qsizetype at = request.indexOf(QStringLiteral("\"reqId\":\"")) + 9;
        const QString id = request.mid(at, 36);
        auto* units = reinterpret_cast<char16_t*>(bytes_.data()) + 10;  // after {"reqId":"
        for (qsizetype i = 0; i < 36; ++i) units[i] = id.at(i).unicode();
        return bytes_;
    }

private:
    QByteArray bytes_;
};

// The owning thread's own processor time, to tell a stall it spent working
// from one it spent waiting for a core.
qint64 threadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Stall {
    double ms = 0;      // the longest time the event loop went without turning
    double busyMs = 0;  // how much of it the thread itself ran
};

// The longest time the owning thread's event loop went without turning while
// `work` ran (1 ms timer ticks; what a window would show as a stall).
template <typename Work>
Stall longestStall(Work work) {
    QElapsedTimer clock;
    qint64 last = 0, lastCpu = threadCpuNs();
    Stall longest;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = threadCpuNs();
        if ((now - last) / 1e6 > longest.ms) longest = {(now - last) / 1e6, (cpu - lastCpu) / 1e6};
        last = now;
        lastCpu = cpu;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    clock.start();
    ticker.start(1);
    work();
    tick();
    return longest;
}

template <typename Work>
double longestStallMs(Work work) {
    return longestStall(work).ms;
}

// Runs the thread's event loop, as a window's does (asleep while nothing is
// due), until `done` holds; checked every millisecond. A loop that polled
// without sleeping would compete with the link's threads for the cores.
template <typename Done>
void runLoopUntil(Done done) {
    if (done()) return;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(1);
    loop.exec();
}

// One response of 8 MiB on the wire (about 4 Mi UTF-16 code units).
void largeResponse() {
    const int rounds = 5;
    QByteArray payload = "{\"content\":\"";
    payload += QByteArray(4 * 1024 * 1024 - 96, 'l');
    payload += "\",\"platform\":\"linux x86_64\"}";

    // Through transport and channel: the answer as the client layer gets it
    // (envelope and typed response), and the result text of invokeMethod
    // (dumped once more).
    std::vector<double> envelope, text, stall;
    {
        Link l;
        CannedResponse canned(payload);
        l.peer.startRawResponder([&](const QString& req) { return canned.answer(req); });
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            ReceivedEnvelope r;
            stall.push_back(longestStallMs([&] { r = awaitTask(l.method.invoke("get_log", ordered_json::object())); }));
            envelope.push_back(ms(Clock::now() - t0));
            if (!r.result || !r.result->response) std::fprintf(stderr, "bad response\n");
            t0 = Clock::now();
            const std::string result = awaitTask(l.method.invokeMethod("get_log", {{"json_data", "{}"}}));
            text.push_back(ms(Clock::now() - t0));
            if (result.size() < std::size_t(payload.size())) std::fprintf(stderr, "short result\n");
        }
    }

    // The same bytes read (1024 at a time) and converted directly; once to
    // text only, once parsed as JSON as well.
    const QByteArray bytes = TestPeer::wire(QString::fromUtf8(
        R"({"reqId":"00000000-0000-4000-8000-000000000000","type":"procedure","data":)" + payload + "}"));
    auto direct = [&](bool parse) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            int sv[2];
            ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
            const auto t0 = Clock::now();
            std::thread writer([&] { writeAll(sv[0], bytes.constData(), std::size_t(bytes.size())); });
            QByteArray buf;
            const std::string line = readLineDirect(sv[1], buf).toStdString();
            if (parse && !ordered_json::parse(line).is_object()) std::fprintf(stderr, "bad parse\n");
            times.push_back(ms(Clock::now() - t0));
            writer.join();
            ::close(sv[0]);
            ::close(sv[1]);
        }
        return median(times);
    };
    const double convert = direct(false);
    const double convertParse = direct(true);
    print("response_8mib_link_envelope_ms", median(envelope));
    print("response_8mib_owner_thread_longest_stall_ms", median(stall));
    print("response_8mib_link_result_text_ms", median(text));
    print("response_8mib_direct_read_convert_ms", convert);
    print("response_8mib_direct_read_convert_parse_ms", convertParse);
    print("response_8mib_envelope_over_direct_parse_ratio", median(envelope) / convertParse);
    print("response_8mib_envelope_over_direct_convert_ratio", median(envelope) / convert);
}

// Sequential small round trips (get_route) per second: on the method
// channel, through RPCClient (the whole stack: body, log lines, typed
// result) and over raw sockets, in alternating batches so all see the same load.
void roundTrips() {
    const int batch = 500, batches = 7;
    const QByteArray routeData =
        R"({"route":{"id":3,"pu1":"10.0.0.1","pu2":"10.0.0.2","ps1":"10.0.0.3","ps2":"10.0.0.4","pr":"10.0.0.5","status":"ROUTE_ACTIVE","service":null}})";

    Link l;
    CannedResponse canned(routeData);
    l.peer.startRawResponder([&](const QString& req) { return canned.answer(req); });
    // One coroutine making the calls one after another, as a caller would.
    auto calls = [&l](int n) -> QCoro::Task<void> {
        const std::map<std::string, std::string> args{{"json_data", R"({"routeId":3})"}};
        for (int i = 0; i < n; ++i) co_await l.method.invokeMethod("get_route", args);
    };

    QTemporaryDir clientDir(quarnel::test::scratchRoot() + "/bench-XXXXXX");
    const std::string clientBase = (clientDir.path() + "/quarneld").toStdString();
    TestPeer clientPeer(clientBase);
    RPCClient client;
    awaitTask(client.start(std::make_unique<RPCTransportWindows>(clientBase)));
    clientPeer.acceptClient();
    CannedResponse clientCanned(routeData);
    clientPeer.startRawResponder([&](const QString& req) { return clientCanned.answer(req); });
    auto clientCalls = [&client](int n) -> QCoro::Task<void> {
        for (int i = 0; i < n; ++i) {
            const auto route = co_await client.getRoute(3);
            if (!route || route->id != 3) std::abort();
        }
    };

    // The same bytes over a raw socket pair in each direction, peer on its own thread.
    const QByteArray request = TestPeer::wire(QString::fromUtf8(
        R"({"reqId":"00000000-0000-4000-8000-000000000000","type":"procedure","procedure":"get_route","data":{"routeId":3}})"));
    const QByteArray response = TestPeer::wire(QString::fromUtf8(
        R"({"reqId":"00000000-0000-4000-8000-000000000000","type":"procedure","data":)" + routeData + "}"));
    int up[2], down[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, up);
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, down);
    std::thread service([&] {
        QByteArray buf;
        while (!readLineDirect(up[1], buf).isEmpty()) writeAll(down[0], response.constData(), std::size_t(response.size()));
    });
    QByteArray buf;
    auto raw = [&](int n) {
        for (int i = 0; i < n; ++i) {
            writeAll(up[0], request.constData(), std::size_t(request.size()));
            readLineDirect(down[1], buf);
        }
    };

    awaitTask(calls(50));
    awaitTask(clientCalls(50));
    raw(50);
    std::vector<double> linkRates, clientRates, rawRates, ratios, clientRatios;
    for (int b = 0; b < batches; ++b) {
        auto t0 = Clock::now();
        awaitTask(calls(batch));
        const double linkRate = batch / (ms(Clock::now() - t0) / 1000.0);
        t0 = Clock::now();
        awaitTask(clientCalls(batch));
        const double clientRate = batch / (ms(Clock::now() - t0) / 1000.0);
        t0 = Clock::now();
        raw(batch);
        const double rawRate = batch / (ms(Clock::now() - t0) / 1000.0);
        linkRates.push_back(linkRate);
        clientRates.push_back(clientRate);
        rawRates.push_back(rawRate);
        ratios.push_back(rawRate / linkRate);
        clientRatios.push_back(rawRate / clientRate);
    }
    awaitTask(client.stop());
    ::shutdown(up[0], SHUT_RDWR);
    service.join();
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);

    print("roundtrip_channel_per_s", median(linkRates));
    print("roundtrip_raw_per_s", median(rawRates));
    print("roundtrip_raw_over_channel_ratio", median(ratios));
    print("roundtrip_client_per_s", median(clientRates));
    print("roundtrip_raw_over_client_ratio", median(clientRatios));
}

// Resident memory of this process, in MiB.
double residentMiB() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A service that floods the client with route events at full speed: the
// longest time the UI thread's event loop went without turning while they
// arrive, how far resident memory grew meanwhile, and a get_route round trip
// right after the service wrote its last event and once all were handled,
// next to the usual one.
void flood() {
    const int events = 100000;
    const QByteArray routeData =
        R"({"route":{"id":3,"pu1":"10.0.0.1","pu2":"10.0.0.2","ps1":"10.0.0.3","ps2":"10.0.0.4","pr":"10.0.0.5","status":"ROUTE_ACTIVE","service":null}})";
    QByteArray wire;
    for (int i = 0; i < events; ++i)
        wire += TestPeer::wire(
            QStringLiteral(R"({"reqId":"ev-%1","type":"event","data":{"type":"UserRouteStatus","routeId":3,"status":"%2"}})")
                .arg(i, 8, 10, QLatin1Char('0'))
                .arg(i % 2 ? QStringLiteral("ROUTE_ACTIVE") : QStringLiteral("RECONNECTING")));

    QTemporaryDir dir(quarnel::test::scratchRoot() + "/bench-XXXXXX");
    const std::string base = (dir.path() + "/quarneld").toStdString();
    TestPeer peer(base);
    RPCClient client;
    awaitTask(client.start(std::make_unique<RPCTransportWindows>(base)));
    peer.acceptClient();
    int received = 0;
    QObject::connect(&client, &RPCClient::userRouteStatusEvent, [&](const UserRouteEventArgs&) { ++received; });
    CannedResponse canned(routeData);
    const auto roundTrip = [&] {
        const auto t0 = Clock::now();
        const auto route = awaitTask(client.getRoute(3));
        if (!route || route->id != 3) std::abort();
        return ms(Clock::now() - t0);
    };

    // The usual round trip, before the flood.
    peer.startRawResponder([&](const QString& req) { return canned.answer(req); });
    std::vector<double> usual;
    for (int i = 0; i < 50; ++i) usual.push_back(roundTrip());
    peer.stopResponder();

    // Sampled on a thread of its own: a stalled UI thread samples nothing.
    const double residentBefore = residentMiB();
    std::atomic<double> residentMost{residentBefore};
    std::atomic<bool> sampling{true}, written{false};
    std::thread sampler([&] {
        while (sampling) {
            residentMost = std::max(residentMost.load(), residentMiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    double afterWritten = 0, afterHandled = 0;
    const auto t0 = Clock::now();
    double writtenAt = 0, handledAt = 0;
    const Stall stall = longestStall([&] {
        std::thread writer([&] {
            peer.sendRaw(wire);
            written = true;
        });
        runLoopUntil([&] { return written.load(); });
        writer.join();
        writtenAt = ms(Clock::now() - t0);
        // The service's next writes are answers: nothing else writes now.
        peer.startRawResponder([&](const QString& req) { return canned.answer(req); });
        afterWritten = roundTrip();
        runLoopUntil([&] { return received >= events; });
        handledAt = ms(Clock::now() - t0);
        afterHandled = roundTrip();
    });
    sampling = false;
    sampler.join();
    peer.stopResponder();
    // The same ticker with nothing arriving, for as long as the flood took:
    // what the machine's own scheduling costs the loop.
    const double idleStall = longestStallMs([&] {
        QElapsedTimer idle;
        idle.start();
        runLoopUntil([&] { return double(idle.elapsed()) >= handledAt; });
    });
    awaitTask(client.stop());

    print("flood_events", events);
    print("flood_written_ms", writtenAt);
    print("flood_handled_ms", handledAt);
    print("flood_ui_longest_stall_ms", stall.ms);
    print("flood_ui_longest_stall_thread_running_ms", stall.busyMs);
    print("flood_idle_loop_longest_stall_ms", idleStall);
    print("flood_resident_growth_mib", residentMost.load() - residentBefore);
    print("flood_get_route_usual_ms", median(usual));
    print("flood_get_route_after_written_ms", afterWritten);
    print("flood_get_route_after_handled_ms", afterHandled);
    print("flood_get_route_after_written_over_usual_ratio", afterWritten / median(usual));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The transport logs every link event to standard output; the figures go
    // to the original standard output, the log lines to /dev/null.
    std::fflush(stdout);
    figures = ::fdopen(::dup(1), "w");
    if (FILE* null = std::fopen("/dev/null", "w")) ::dup2(::fileno(null), 1);
    // --flood: only the flood figures.
    const bool floodOnly = app.arguments().contains(QStringLiteral("--flood"));
    if (!floodOnly) {
        largeResponse();
        roundTrips();
    }
    flood();
    return 0;
}
