// Kill soak: the service dies at random moments, again and again. Each
// round starts quarneld-sim on the same path, links RPCClient to it, keeps
// calls going and SIGKILLs the simulator at a random moment (before, during
// or after the link comes up). Every round must end with the client told
// (a failed start or a lost link) within a bound, never wedged; descriptors,
// threads and memory must stay flat. Prints `name: value` lines.
//
//   bench_kill_soak [--kills N] [--random-start N] [--sim PATH]
#include "client/rpc_client.h"
#include "runtime/rpc_transport_windows.h"
#include "support/test_peer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <random>
#include <unistd.h>

using namespace quarnel;

namespace {

FILE* figures = stdout;

void print(const char* name, double value) {
    std::fprintf(figures, "%s: %.3f\n", name, value);
    std::fflush(figures);
}

int entriesIn(const char* dir) {
    return int(QDir(QString::fromLatin1(dir)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

double residentMiB() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Sample {
    int fds = 0;
    int threads = 0;
    double residentMiB = 0;
};

Sample sample() { return {entriesIn("/proc/self/fd"), entriesIn("/proc/self/task"), residentMiB()}; }

// How one round ended for the client.
enum class Outcome { running, startFailed, linkLost, otherFailure };

struct Round {
    Outcome outcome = Outcome::running;
    int calls = 0;
    bool done = false;
    std::string failure;  // what an unexpected failure said
};

// Starts the link and calls until it ends.
QCoro::Task<void> useTheLink(RPCClient& client, std::string base, Round& round) {
    try {
        co_await client.start(std::make_unique<RPCTransportWindows>(base));
    } catch (const RPCTransportConnectError&) {
        round.outcome = Outcome::startFailed;
    } catch (const RPCLinkClosedError&) {
        round.outcome = Outcome::startFailed;
    } catch (const std::exception& e) {
        round.outcome = Outcome::otherFailure;
        round.failure = e.what();
    }
    while (round.outcome == Outcome::running) {
        try {
            co_await client.getServiceInfo();
            ++round.calls;
        } catch (const RPCLinkClosedError&) {
            round.outcome = Outcome::linkLost;
        } catch (const std::exception& e) {
            round.outcome = Outcome::otherFailure;
            round.failure = e.what();
        }
    }
    round.done = true;
}

// Turns the event loop until `done` or the time is up.
template <typename Done>
bool turnUntil(Done done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int kills = option(QStringLiteral("--kills"), QStringLiteral("1000")).toInt();
    const unsigned randomStart = option(QStringLiteral("--random-start"), QStringLiteral("1")).toUInt();
    const QString simPath = option(QStringLiteral("--sim"), QStringLiteral(QUARNEL_SIM_PATH));

    // The link logs every event; the figures go to the original standard output.
    std::fflush(stdout);
    figures = ::fdopen(::dup(1), "w");
    if (FILE* null = std::fopen("/dev/null", "w")) ::dup2(::fileno(null), 1);

    QTemporaryDir dir(quarnel::test::scratchRoot() + QStringLiteral("/soak-XXXXXX"));
    const QString base = dir.path() + QStringLiteral("/quarneld");
    RPCClient client;
    std::mt19937 random(randomStart);
    std::uniform_int_distribution<int> killDelayMs(0, 150);

    int simFailures = 0, wedged = 0, otherFailures = 0, startFailed = 0, linkLost = 0;
    long calls = 0;
    Sample first, warm;
    first = sample();
    const int warmUp = std::min(50, kills / 2);
    for (int i = 0; i < kills; ++i) {
        if (i == warmUp) warm = sample();
        QProcess sim;
        sim.setProcessChannelMode(QProcess::SeparateChannels);
        sim.start(simPath, {QStringLiteral("--rpc-path"), base, QStringLiteral("--quiet")});
        if (!sim.waitForStarted(5000) || !turnUntil([&] { return sim.readAllStandardOutput().contains("READY") || sim.state() != QProcess::Running; }, 5000) ||
            sim.state() != QProcess::Running) {
            ++simFailures;
            std::fprintf(stderr, "round %d: the simulator did not start: %s\n", i,
                         sim.readAllStandardError().trimmed().constData());
            sim.kill();
            sim.waitForFinished(3000);
            continue;
        }
        const qint64 pid = sim.processId();
        QTimer::singleShot(killDelayMs(random), &app, [pid] { ::kill(pid_t(pid), SIGKILL); });
        Round round;
        auto task = useTheLink(client, base.toStdString(), round);
        if (!turnUntil([&] { return round.done; }, 10000)) {
            ++wedged;
            client.reset();
            turnUntil([&] { return round.done; }, 5000);
        }
        switch (round.outcome) {
        case Outcome::startFailed: ++startFailed; break;
        case Outcome::linkLost: ++linkLost; break;
        case Outcome::otherFailure:
            ++otherFailures;
            std::fprintf(stderr, "round %d: %s\n", i, round.failure.c_str());
            break;
        case Outcome::running: break;
        }
        calls += round.calls;
        sim.waitForFinished(3000);
        // What the lost link leaves behind is deleted later: let it go now.
        turnUntil([] { return false; }, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    turnUntil([] { return false; }, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Sample last = sample();

    print("kill_soak_kills", kills);
    print("kill_soak_start_failed", startFailed);
    print("kill_soak_link_lost", linkLost);
    print("kill_soak_calls_answered", double(calls));
    print("kill_soak_failures", simFailures + wedged + otherFailures);
    print("kill_soak_wedged", wedged);
    print("kill_soak_fds_start", first.fds);
    print("kill_soak_fds_after_warm_up", warm.fds);
    print("kill_soak_fds_end", last.fds);
    print("kill_soak_threads_start", first.threads);
    print("kill_soak_threads_after_warm_up", warm.threads);
    print("kill_soak_threads_end", last.threads);
    print("kill_soak_resident_after_warm_up_mib", warm.residentMiB);
    print("kill_soak_resident_end_mib", last.residentMiB);
    print("kill_soak_resident_end_over_warm_up_ratio", last.residentMiB / warm.residentMiB);
    return simFailures + wedged + otherFailures == 0 ? 0 : 1;
}
