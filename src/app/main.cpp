#include "config/config.h"
#include "runtime/desktop/single_instance.h"
#include "runtime/font_config_warm_up.h"
#include "runtime/heap_release.h"
#include "runtime/log_output.h"
#include "runtime/logger.h"
#include "state/app_state.h"
#include "ui/window/app_start.h"
#include "ui/window/instance_commands.h"
#include "ui/window/main_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

using namespace quarnel;

namespace {

// How long a command waits for the running instance: Connect waits for the
// service twice.
constexpr int kCommandTimeoutMs = 30000;

struct CommandSwitch {
    const char* name;
    InstanceCommand command;
    const char* help;
};

constexpr std::array<CommandSwitch, 4> kCommands{{
    {"show", InstanceCommand::show, "Bring the running window to the front; start the application when none runs."},
    {"connect", InstanceCommand::connect, "Connect the privacy route in the running application."},
    {"disconnect", InstanceCommand::disconnect, "Disconnect the routes in the running application."},
    {"quit", InstanceCommand::quit, "Quit the running application (its routes are stopped first)."},
}};

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "The desktop client of the Quarnel privacy network. One instance runs per user: starting it again brings "
        "the running window to the front. The commands below act on the running instance, print one line and exit "
        "with 0 when done, 1 when not."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const CommandSwitch& c : kCommands)
        parser.addOption(QCommandLineOption(QString::fromLatin1(c.name), QString::fromLatin1(c.help)));
}

// Only these talk to a running instance and never open a window, so they
// need no display: they run without the GUI.
bool needsNoWindow(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : {"--connect", "--disconnect", "--quit", "--help", "-h", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

void setNames() {
    QCoreApplication::setApplicationName(QString::fromStdString(Config::productName()));
    QCoreApplication::setApplicationVersion(QString::fromStdString(Config::version()));
}

// The one command given, if any; exits with 2 on more than one.
std::optional<InstanceCommand> chosenCommand(const QCommandLineParser& parser) {
    std::optional<InstanceCommand> chosen;
    for (const CommandSwitch& c : kCommands) {
        if (!parser.isSet(QString::fromLatin1(c.name))) continue;
        if (chosen) {
            std::fprintf(stderr, "Give one command at a time.\n");
            std::exit(2);
        }
        chosen = c.command;
    }
    return chosen;
}

// Sends a command to the running instance and prints its answer.
int sendCommand(InstanceCommand command) {
    const SingleInstance::Sent sent = SingleInstance::send(SingleInstance::defaultSocketPath(), command, kCommandTimeoutMs);
    switch (sent.status) {
    case SingleInstance::Sent::answered:
        std::fprintf(sent.reply.ok ? stdout : stderr, "%s\n", sent.reply.text.toLocal8Bit().constData());
        return sent.reply.ok ? 0 : 1;
    case SingleInstance::Sent::notRunning: std::fprintf(stderr, "Quarnel Orlix is not running.\n"); return 1;
    case SingleInstance::Sent::failed:
        std::fprintf(stderr, "Cannot reach the running Quarnel Orlix: %s\n", sent.error.toLocal8Bit().constData());
        return 1;
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before anything allocates: the heap's settings hold only from the start.
    releaseLargeBlocksOnFree();
    if (needsNoWindow(argc, argv)) {
        QCoreApplication core(argc, argv);
        setNames();
        QCommandLineParser parser;
        addOptions(parser);
        parser.process(core);  // --help and --version end here
        const std::optional<InstanceCommand> command = chosenCommand(parser);
        return sendCommand(command.value_or(InstanceCommand::show));
    }

    warmUpFontConfig();  // beside the application object's construction
    QApplication app(argc, argv);
    setNames();
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    // Only --show can be left here: the start shows the window then, also
    // when the user chose to start minimised.
    const bool showAsked = chosenCommand(parser) == InstanceCommand::show;

    auto instance = std::make_unique<SingleInstance>();
    switch (instance->claim()) {
    case SingleInstance::Claim::secondary: return sendCommand(InstanceCommand::show);
    case SingleInstance::Claim::unguarded:
        // Better a start without the channel than none.
        logger().e(QStringLiteral("Cannot guard against a second instance, and commands from the command line will "
                                  "not reach this one: ") +
                   instance->errorString());
        break;
    case SingleInstance::Claim::failed:
        // Another instance runs: a second link beside its link would take the service from it.
        std::fprintf(stderr, "Quarnel Orlix is already running, but cannot be reached: %s\n",
                     instance->errorString().toLocal8Bit().constData());
        return 1;
    case SingleInstance::Claim::primary: break;
    }

    // The state outlives the window, and the window the command channel
    // that reaches it; all of them end before the application object.
    AppState state;
    QPointer<MyApp> window = startApplication(app, state);
    instance->setHandler(instanceCommandHandler(state, window));
    showAtStart(window, showAsked);

    const int code = app.exec();
    logger().i("Exit");
    // Closing the channel removes its socket file: the next start need not
    // take it for a crashed instance's.
    instance.reset();
    // The close sequence deletes the window; an exit by another way leaves it.
    delete window.data();
    flushLogs();  // written off this thread: out before the process ends
    return code;
}
