// The application binary as a user starts it, against quarneld-sim: one
// instance per user, the command-line commands for the running one, and
// connecting at start. Every start here shares the test's private runtime
// folder, so they find each other as two starts of one user do.
#include "support/app_process.h"
#include "support/sim_process.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarnel::test;

namespace {

const QStringList kSignedIn{QStringLiteral("--signed-in"), QStringLiteral("alice@quarnel.example")};

// Another local user: what the tests play a stranger with (they run as root).
constexpr uid_t kStranger = 65534;

// A listener on the instance socket that is not the application: a child
// process that listens (as `uid` from listen() on), takes one connection,
// counts the request bytes that arrive, and answers with `reply`.
class FakeInstance {
public:
    FakeInstance(const QString& path, uid_t uid, const QByteArray& reply) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        const QByteArray name = QFile::encodeName(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(101);
            if (uid != ::getuid() && ::setresuid(uid, uid, uid) != 0) ::_exit(102);
            if (::listen(fd, 4) != 0) ::_exit(103);
            [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 8000) <= 0) ::_exit(0);  // nobody connected: nothing written
            const int peer = ::accept(fd, nullptr, nullptr);
            int got = 0;
            pollfd reading{peer, POLLIN, 0};
            char buffer[256];
            while (::poll(&reading, 1, 1000) > 0) {
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0) break;
                got += int(n);
                if (std::memchr(buffer, '\n', size_t(n))) break;
            }
            [[maybe_unused]] const ssize_t sent = ::send(peer, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            ::usleep(200 * 1000);
            ::_exit(std::min(got, 100));
        }
        ::close(ready[1]);
        char byte = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~FakeInstance() { requestBytes(); }
    bool ready() const { return ready_; }
    // The request bytes it received (waits for it to end); -1 when it failed.
    int requestBytes() {
        if (pid_ <= 0) return -1;
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) <= 100 ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Whether `text` holds anything a terminal would not print as text.
bool hasControlCharacters(const QString& text) {
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\n') || (c.unicode() >= 0x7f && c.unicode() < 0xa0)) return true;
    return false;
}

}  // namespace

class TestAppInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<SimProcess> sim_;

    bool startSim(const QStringList& args) {
        sim_ = std::make_unique<SimProcess>();
        return sim_->start(args);
    }
    // A first start, signed in (or not) and booted.
    bool startBooted(App& app, const QStringList& args = {}) {
        const qsizetype from = sim_->lineCount();
        return app.start(args) && sim_->waitForLine(QStringLiteral("REQ get_latest_version"), from, 15000) &&
               app.waitForOutput(QStringLiteral("latestVersion = "));
    }
    // --quit ends the instance through the close sequence: routes first, then
    // the link; it answers once they are stopped.
    void quitAndCheck(App& app) {
        const qsizetype from = sim_->lineCount();
        const Run quit = runApp({QStringLiteral("--quit")});
        QCOMPARE(quit.exitCode, 0);
        QCOMPARE(quit.output, QStringLiteral("quit; routes stopped"));
        QVERIFY2(app.waitForExit(), qPrintable(app.output()));
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);
        QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), from));
        QVERIFY(sim_->indexOf(QStringLiteral("REQ get_all_routes"), from) >= 0);
        QVERIFY(sim_->indexOf(QStringLiteral("REQ get_all_routes"), from) < sim_->indexOf(QStringLiteral("LINK DOWN"), from));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_APP").isEmpty(), "QUARNEL_APP is not set");
        QVERIFY2(!SimProcess::program().isEmpty(), "QUARNEL_SIM is not set");
    }
    void init() { setConnectAtStart(false); }
    void cleanup() {
        if (sim_) sim_->stop();
        sim_.reset();
    }

    // Starting again hands over to the running window and ends at once: the
    // service's single link stays with the first.
    void secondStartBringsTheFirstToTheFront() {
        QVERIFY2(startSim(kSignedIn), qPrintable(sim_->startError()));
        App first;
        QVERIFY(startBooted(first));
        const qsizetype from = sim_->lineCount();

        for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--show")}}) {
            const Run second = runApp(args);
            QCOMPARE(second.exitCode, 0);
            QCOMPARE(second.output, QStringLiteral("window shown"));
        }
        QVERIFY(first.waitForOutput(QStringLiteral("Instance channel: show")));
        QCOMPARE(first.output().count(QStringLiteral("Instance channel: show")), 2);
        // Neither second start opened the service's pipes.
        QCOMPARE(sim_->count(QStringLiteral("LINK UP"), from), 0);
        QCOMPARE(sim_->count(QStringLiteral("REQ get_service_info"), from), 0);
        QCOMPARE(first.process().state(), QProcess::Running);
        quitAndCheck(first);
    }

    void commandsActOnTheRunningInstance() {
        QVERIFY2(startSim(kSignedIn), qPrintable(sim_->startError()));
        App app;
        QVERIFY(startBooted(app));
        const qsizetype from = sim_->lineCount();

        Run run = runApp({QStringLiteral("--disconnect")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output, QStringLiteral("not connected"));

        run = runApp({QStringLiteral("--connect")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, QStringLiteral("connecting"));
        QVERIFY(sim_->waitForLine(QStringLiteral("EVENT 1 ROUTE_ACTIVE"), from));
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 1);

        run = runApp({QStringLiteral("--connect")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output, QStringLiteral("already connected"));
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 1);

        const qsizetype stop = sim_->lineCount();
        run = runApp({QStringLiteral("--disconnect")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, QStringLiteral("disconnecting"));
        QVERIFY(sim_->waitForLine(QStringLiteral("REQ do_route_stop"), stop));
        QVERIFY(sim_->waitForLine(QStringLiteral("EVENT 1 ROUTE_INACTIVE"), stop));
        QVERIFY(QTest::qWaitFor([] { return runApp({QStringLiteral("--disconnect")}).output == "not connected"; }, 5000));

        // Refused by the service: the alert's text comes back.
        QCOMPARE(sim_->command(QStringLiteral("error do_route_start sdk 1031 Tunnel refused")).left(2),
                 QStringLiteral("OK"));
        run = runApp({QStringLiteral("--connect")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.startsWith(QStringLiteral("Error: ")) && run.output.contains(QStringLiteral("Tunnel refused")),
                 qPrintable(run.output));

        quitAndCheck(app);
    }

    // The running instance says why it cannot connect or disconnect.
    void commandsRefusedUntilSignedInAndBooted_data() {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reason");
        QTest::newRow("connect, signed out") << true << "--connect" << "signed out; sign in first";
        QTest::newRow("disconnect, signed out") << true << "--disconnect" << "signed out; sign in first";
        QTest::newRow("connect, no service") << false << "--connect" << "no connection to the service";
        QTest::newRow("disconnect, no service") << false << "--disconnect" << "no connection to the service";
    }
    void commandsRefusedUntilSignedInAndBooted() {
        QFETCH(bool, service);
        QFETCH(QString, command);
        QFETCH(QString, reason);
        QVERIFY2(startSim({}), qPrintable(sim_->startError()));
        if (!service) sim_->stop();  // its socket path stays, with nobody there
        App app;
        QVERIFY(app.start());
        if (service)
            QVERIFY(app.waitForOutput(QStringLiteral("latestVersion = ")));
        else
            QVERIFY(app.waitForOutput(QStringLiteral("Exception on application boot")));

        const Run run = runApp({command});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output, reason);
        if (service) QCOMPARE(sim_->count(QStringLiteral("REQ do_route_")), 0);

        // Quit and show always answer; without the service, quit cannot say
        // that the routes are stopped.
        QCOMPARE(runApp({QStringLiteral("--show")}).exitCode, 0);
        const Run quit = runApp({QStringLiteral("--quit")});
        QCOMPARE(quit.exitCode, service ? 0 : 1);
        QCOMPARE(quit.output, service ? QStringLiteral("quit; routes stopped")
                                      : QStringLiteral("quit; no connection to the service to stop the routes"));
        QVERIFY(app.waitForExit());
        QCOMPARE(app.process().exitCode(), 0);
    }

    void commandsWithoutARunningInstance_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("connect") << QStringList{"--connect"} << 1 << "Quarnel Orlix is not running.";
        QTest::newRow("disconnect") << QStringList{"--disconnect"} << 1 << "Quarnel Orlix is not running.";
        QTest::newRow("quit") << QStringList{"--quit"} << 1 << "Quarnel Orlix is not running.";
        QTest::newRow("two commands") << QStringList{"--connect", "--quit"} << 2 << "Give one command at a time.";
    }
    void commandsWithoutARunningInstance() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QVERIFY2(startSim(kSignedIn), qPrintable(sim_->startError()));
        const Run run = runApp(args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.output, output);
        QCOMPARE(sim_->count(QStringLiteral("LINK UP")), 0);
    }

    // --show with none running starts one, which then answers the next start.
    void showStartsTheApplicationWhenNoneRuns() {
        QVERIFY2(startSim(kSignedIn), qPrintable(sim_->startError()));
        App app;
        QVERIFY(startBooted(app, {QStringLiteral("--show")}));
        QCOMPARE(app.process().state(), QProcess::Running);
        const Run again = runApp({QStringLiteral("--show")});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.output, QStringLiteral("window shown"));
        quitAndCheck(app);
    }

    // A killed instance leaves its socket file behind; the next start takes over.
    void startAfterACrashedInstance() {
        QVERIFY2(startSim(kSignedIn), qPrintable(sim_->startError()));
        auto crashed = std::make_unique<App>();
        QVERIFY(startBooted(*crashed));
        crashed->process().kill();
        QVERIFY(crashed->waitForExit());
        crashed.reset();
        QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), 0));

        App next;
        QVERIFY(startBooted(next));
        QCOMPARE(runApp({QStringLiteral("--show")}).output, QStringLiteral("window shown"));
        quitAndCheck(next);
    }

    // The command line trusts only the user: a folder another user owns or
    // may write to, a listener running as another user, and a reply that is
    // not plain text or too long. The command exits 1, prints only text, and
    // where it cannot trust the listener writes nothing to it.
    void commandsTrustOnlyTheUser_data() {
        QTest::addColumn<QString>("folderCase");  // owner, open or private
        QTest::addColumn<bool>("strangerListens");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("requestWritten");
        QTest::addColumn<QString>("says");
        QTest::newRow("folder of another user") << "owner" << false << QByteArray("OK connecting\n") << false
                                                << "belongs to uid 65534";
        QTest::newRow("folder mode 0777") << "open" << false << QByteArray("OK connecting\n") << false
                                          << "writable by other users (mode 0777)";
        QTest::newRow("listener of another user") << "private" << true << QByteArray("OK connecting\n") << false
                                                  << "runs as uid 65534";
        QTest::newRow("reply with control characters")
            << "private" << false << QByteArray("OK \x1b]0;owned\x07\x1b[2Jconnecting\n") << true << "not understood";
        QTest::newRow("reply over 1 KiB") << "private" << false << "OK " + QByteArray(2000, 'a') + "\n" << true
                                          << "too long";
    }
    void commandsTrustOnlyTheUser() {
        QFETCH(QString, folderCase);
        QFETCH(bool, strangerListens);
        QFETCH(QByteArray, reply);
        QFETCH(bool, requestWritten);
        QFETCH(QString, says);
        QTemporaryDir dir(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()) + QStringLiteral("/cmd-XXXXXX"));
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chmod(folder.constData(), 0700), 0);
        FakeInstance listener(dir.filePath(QStringLiteral("quarnel-orlix.instance")), strangerListens ? kStranger : ::getuid(),
                              reply);
        QVERIFY(listener.ready());
        if (folderCase == "owner") QCOMPARE(::chown(folder.constData(), kStranger, kStranger), 0);
        if (folderCase == "open") QCOMPARE(::chmod(folder.constData(), 0777), 0);

        const Run run = runApp({QStringLiteral("--connect")}, dir.path());
        ::chown(folder.constData(), ::getuid(), ::getgid());  // so the folder can go
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(!hasControlCharacters(run.output), qPrintable(run.output.toUtf8().toPercentEncoding(" :")));
        QVERIFY2(run.output.contains(says), qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral("aaaaaaaa")), "the long reply was printed");
        const int received = listener.requestBytes();
        QVERIFY(received >= 0);
        QCOMPARE(received > 0, requestWritten);
    }

    // Another user took the channel's folder first: the application still
    // starts (and says why it cannot guard against a second start), a
    // second start does not open a second link beside it, and commands say
    // why they cannot reach it.
    void squattedFolderStillStartsOneInstance() {
        QVERIFY2(startSim(kSignedIn), qPrintable(sim_->startError()));
        QTemporaryDir dir(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()) + QStringLiteral("/sq-XXXXXX"));
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chown(folder.constData(), kStranger, kStranger), 0);
        QCOMPARE(::chmod(folder.constData(), 0777), 0);

        App first;
        const qsizetype from = sim_->lineCount();
        QVERIFY(first.start({}, dir.path()));
        QVERIFY(sim_->waitForLine(QStringLiteral("REQ get_latest_version"), from, 15000));
        QVERIFY2(first.waitForOutput(QStringLiteral("Cannot guard against a second instance")), qPrintable(first.output()));

        const Run second = runApp({}, dir.path());
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.output.contains(QStringLiteral("already running, but cannot be reached")), qPrintable(second.output));
        const Run command = runApp({QStringLiteral("--quit")}, dir.path());
        QCOMPARE(command.exitCode, 1);
        QVERIFY2(command.output.contains(QStringLiteral("belongs to uid 65534")), qPrintable(command.output));
        QCOMPARE(sim_->count(QStringLiteral("LINK UP"), from), 1);
        QCOMPARE(first.process().state(), QProcess::Running);
        ::chown(folder.constData(), ::getuid(), ::getgid());
    }

    // "Connect when the application starts": one route start after the boot
    // when signed in with no route; none signed out or with a route live.
    void connectAtStart_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("routeLive");
        QTest::addColumn<int>("starts");
        QTest::newRow("signed in") << true << false << 1;
        QTest::newRow("signed out") << false << false << 0;
        QTest::newRow("route already live") << true << true << 0;
    }
    void connectAtStart() {
        QFETCH(bool, signedIn);
        QFETCH(bool, routeLive);
        QFETCH(int, starts);
        QVERIFY2(startSim(signedIn ? kSignedIn : QStringList{}), qPrintable(sim_->startError()));
        setConnectAtStart(true);
        if (routeLive) {
            // An earlier instance connected and then died: the route lives on in the service.
            App earlier;
            QVERIFY(startBooted(earlier));
            QVERIFY(sim_->waitForLine(QStringLiteral("EVENT 1 ROUTE_ACTIVE"), 0));
            earlier.process().kill();
            QVERIFY(earlier.waitForExit());
            QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), 0));
        }

        const qsizetype from = sim_->lineCount();
        App app;
        QVERIFY(startBooted(app));
        if (starts > 0) {
            QVERIFY(sim_->waitForLine(QStringLiteral("REQ do_route_start"), from));
            QVERIFY(sim_->waitForLine(QStringLiteral("EVENT 1 ROUTE_ACTIVE"), from));
            QVERIFY(app.output().contains(QStringLiteral("Connecting at start")));
            QVERIFY(sim_->indexOf(QStringLiteral("REQ do_set_connection_settings"), from) <
                    sim_->indexOf(QStringLiteral("REQ do_route_start"), from));
        }
        // Nothing more comes, on this boot or later.
        QTest::qWait(1000);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), starts);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_set_connection_settings"), from), starts);

        // A reboot after a lost link connects nothing, even with the route gone.
        if (starts > 0) {
            QVERIFY(sim_->command(QStringLiteral("restart")).startsWith(QStringLiteral("OK")));
            const qsizetype reboot = sim_->lineCount();
            QVERIFY(sim_->waitForLine(QStringLiteral("REQ get_latest_version"), reboot, 15000));
            QTest::qWait(1000);
            QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), reboot), 0);
        }
        quitAndCheck(app);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestAppInstance)
#include "test_app_instance.moc"
