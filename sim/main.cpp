// quarneld-sim: plays the local quarneld service on the two endpoints, for
// trying the client without the real service and for end-to-end tests.

#include "config/config.h"
#include "scenario.h"
#include "sim_console.h"
#include "sim_options.h"
#include "sim_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two ends of the socket pair that carries signals out of the handler: onSignal writes to
// index 1 and the notifier in main reads index 0. Both are -1 until installSignals has run.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls are allowed, so it passes the signal
// number on as one byte (15 for SIGTERM) and leaves the work to the event loop.
void onSignal(int sig) {
    const char c = static_cast<char>(sig);
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

void installSignals() {
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGUSR1}) ::sigaction(sig, &sa, nullptr);
    // With SIGPIPE ignored, writing to a closed peer fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarneld-sim"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(quarnel::Config::version()));

    using namespace quarnel::sim;
    auto options = parseOptions(QCoreApplication::arguments());
    if (!options) return 2;

    QByteArray text;
    if (options->scenarioPath.isEmpty()) {
        text = Scenario::builtInText();
    } else {
        QFile f(options->scenarioPath);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "quarneld-sim: cannot read %s\n", qPrintable(options->scenarioPath));
            return 2;
        }
        text = f.readAll();
    }
    // The dump comes before parsing, so the text goes out byte for byte even when it would be
    // refused as a scenario.
    if (options->dumpScenario) {
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return 0;
    }
    QString error;
    auto scenario = Scenario::parse(text, &error);
    if (!scenario) {
        std::fprintf(stderr, "quarneld-sim: bad scenario: %s\n", qPrintable(error));
        return 2;
    }

    installSignals();
    SimService service(*options, std::move(*scenario));
    SimConsole console(&service, options->quitOnEof);
    // Queued, so that a quit requested before exec() waits for the event loop; a direct quit()
    // would have no effect there.
    QObject::connect(&console, &SimConsole::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // Must come after installSignals, which fills in the descriptor watched here. One byte is read
    // per activation, and bytes still waiting trigger the notifier again.
    QSocketNotifier sigNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&sigNotifier, &QSocketNotifier::activated, &app, [&] {
        char sig = 0;
        if (::read(signalPipe[0], &sig, 1) != 1) return;
        if (sig == SIGUSR1) {
            service.drop();
        } else {
            QCoreApplication::quit();
        }
    });

    if (!service.start(&error)) {
        std::fprintf(stderr, "quarneld-sim: %s\n", qPrintable(error));
        return 1;
    }
    const int rc = QCoreApplication::exec();
    service.shutdown();
    SimConsole::print(QStringLiteral("STOPPED"));
    return rc;
}
