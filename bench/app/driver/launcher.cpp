#include "driver/launcher.h"

#include <QDir>
#include <QThread>
#include <QTextStream>

namespace quarnel::bench {

namespace {

// A process started within a few hundred milliseconds of another one reached
// main about 8 ms later here (24.6 ms alone, 32.9 ms right after the
// simulator's READY, 24.9 ms 300 ms later), though the simulator was idle.
// Every program starts this long after the last process started or ended.
constexpr unsigned long kSettleMs = 500;

}  // namespace

void Run::finish() {
    // The application itself ends on SIGTERM, as from a session manager.
    if (probe && program == Program::orlix)
        probe->terminate();
    else if (probe)
        probe->finish("quit");
    if (sim) sim->finish("stop");
}

Launcher::Launcher() : environment_(QProcessEnvironment::systemEnvironment()) {
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Stored preferences (a language, say) stay out of the user's own.
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
}

std::unique_ptr<ChildProcess> Launcher::startSim(Screen screen, const QString& rpcPath) {
    QStringList arguments{QStringLiteral("--rpc-path"), rpcPath, QStringLiteral("--quiet"),
                          QStringLiteral("--quit-on-eof")};
    if (screen == Screen::privacy) arguments << QStringLiteral("--signed-in") << QStringLiteral("alice@quarnel.example");
    auto sim = std::make_unique<ChildProcess>(QStringLiteral(BENCH_APP_SIM), arguments, environment_);
    if (sim->waitForLine("READY").isEmpty()) QTextStream(stderr) << "the simulator did not start\n";
    return sim;
}

Run Launcher::start(Program program, Screen screen) {
    Run run;
    run.program = program;
    QProcessEnvironment environment = environment_;
    const bool baseline = program == Program::empty || program == Program::text;
    if (!baseline) {
        const QString rpcPath = dir_.filePath(QStringLiteral("rpc-%1/quarneld").arg(++runs_));
        run.sim = startSim(screen, rpcPath);
        environment.insert(QStringLiteral("QUARNEL_RPC_PATH"), rpcPath);
    }
    QThread::msleep(kSettleMs);
    if (program == Program::orlix) {
        run.probe = std::make_unique<ChildProcess>(QStringLiteral(BENCH_APP_ORLIX), QStringList(), environment);
        if (run.sim->waitForLine("REQ get_latest_version").isEmpty()) QTextStream(stderr) << "the application did not start\n";
        return run;
    }
    const QString path = baseline ? QStringLiteral(BENCH_APP_EMPTY) : QStringLiteral(BENCH_APP_CLIENT);
    QStringList arguments{QStringLiteral("--screen"),
                          screen == Screen::signin ? QStringLiteral("signin") : QStringLiteral("privacy")};
    if (program == Program::text) arguments << QStringLiteral("--text");
    run.probe = std::make_unique<ChildProcess>(path, arguments, environment);
    const QByteArray frame = run.probe->waitForLine("frame ");
    if (frame.isEmpty())
        QTextStream(stderr) << "no first frame from " << path << "\n";
    else
        run.firstFrameMs = (frame.mid(6).toLongLong() - run.probe->startNs()) / 1e6;
    return run;
}

}  // namespace quarnel::bench
