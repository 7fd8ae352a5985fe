// Sequential get_route round trips through RPCClient against a local peer,
// next to the same calls made on the method channel directly (the client's
// own share: body building, log lines, response parsing). Prints `name: value`.
#include "client/rpc_client.h"
#include "runtime/rpc_transport_windows.h"
#include "support/await_task.h"
#include "support/test_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

using namespace quarnel;
using quarnel::test::awaitTask;
using quarnel::test::TestPeer;
using Clock = std::chrono::steady_clock;

namespace {

// Calls in one timed batch; both rate coroutines divide this by the elapsed seconds.
constexpr int kCalls = 400;
constexpr int kRounds = 5;

// Takes its own copy to sort, and needs at least one value. Five rounds give index 2, the true
// middle; an even count would give the upper of the two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each call waits for the previous answer, so the rate reflects latency, not parallel capacity:
// 400 calls in 0.2 s give 2000 per second.
QCoro::Task<double> clientRate(RPCClient& client) {
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        const auto route = co_await client.getRoute(7);
        if (!route || route->id != 7) std::abort();
    }
    co_return kCalls / std::chrono::duration<double>(Clock::now() - start).count();
}

QCoro::Task<double> channelRate(MethodChannelDesktop& channel) {
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        // Rebuilt on each pass because the call moves it away, so serialising the request counts
        // towards the measured time.
        std::map<std::string, std::string> arguments;
        arguments.emplace(std::string("json_data"), PGetRouteRequest(7).toJson().dump());
        const std::string result = co_await channel.invokeMethod(std::string("get_route"), std::move(arguments));
        // The text is only checked for being non-empty; turning it into a typed route stays out of
        // this rate.
        if (result.empty()) std::abort();
    }
    co_return kCalls / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The client logs every call to standard output; the figures go to the real one.
    FILE* figures = ::fdopen(::dup(1), "w");
    // Must follow the dup above: once descriptor 1 points at /dev/null, only that duplicate still
    // reaches the real output.
    if (FILE* null = std::fopen("/dev/null", "w")) ::dup2(::fileno(null), 1);

    QTemporaryDir dir(quarnel::test::scratchRoot() + "/bench-client-XXXXXX");
    const std::string base = (dir.path() + "/quarneld").toStdString();
    TestPeer peer(base);
    RPCClient client;
    awaitTask(client.start(std::make_unique<RPCTransportWindows>(base)));
    if (!peer.acceptClient()) return 1;
    peer.startResponder([](const QString& line) -> std::vector<QString> {
        const Json request = Json::parse(line.toStdString());
        Json reply = Json::object();
        // Copied from the request so the answer carries the id of the call it belongs to.
        reply["reqId"] = request["reqId"];
        reply["type"] = "procedure";
        reply["data"] = Json::parse(
            R"({"route":{"id":7,"pu1":"10.0.0.1","pu2":"10.0.0.2","ps1":"10.0.0.3","ps2":"10.0.0.4","pr":"10.0.0.5","status":"ROUTE_ACTIVE","service":null}})");
        return {QString::fromStdString(reply.dump())};
    });

    std::vector<double> viaClient, viaChannel;
    // Both paths run in every round over the same client's link, so a slow spell on the machine
    // tends to affect both.
    for (int round = 0; round < kRounds; ++round) {
        viaClient.push_back(awaitTask(clientRate(client)));
        viaChannel.push_back(awaitTask(channelRate(*client.channelMethod())));
    }
    const double c = median(viaClient), m = median(viaChannel);
    std::fprintf(figures, "rpc_client_get_route_round_trips_per_s: %.1f\n", c);
    std::fprintf(figures, "method_channel_get_route_round_trips_per_s: %.1f\n", m);
    // Below 1 means the client is slower: 1800 against 2000 calls per second prints 0.900.
    std::fprintf(figures, "rpc_client_to_channel_ratio: %.3f\n", c / m);
    std::fflush(figures);
    awaitTask(client.stop());
    return 0;
}
