// The closing table's SIGTERM and --quit rows with the application binary,
// as a service manager or a script ends it: the routes are stopped before the
// link ends, whatever was on its way, and the process exits with 0.
#include "closing_rows.h"
#include "support/app_process.h"
#include "support/sim_process.h"
#include "support/test_main.h"

#include <QTest>

#include <memory>

using namespace quarnel::test;

namespace {

// Compared by index in the test: 2 starts the application with connect-at-start set, while 0 and 1
// give --connect once it is running.
const QStringList kCommandSituations{QStringLiteral("route up"), QStringLiteral("Connect just given"),
                                     QStringLiteral("boot connecting at start")};

}  // namespace

// Application, simulator and commands are all separate processes here, so a row can judge only by
// exit codes, printed output and the simulator's log.
class TestClosingProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so a missing path is reported once and
    // not by every row.
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_APP").isEmpty(), "QUARNEL_APP is not set");
        QVERIFY2(!SimProcess::program().isEmpty(), "QUARNEL_SIM is not set");
    }
    void cleanup() { setConnectAtStart(false); }

    void closeStopsEveryRouteFirst_data() {
        QTest::addColumn<int>("latency");
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<QString>("situation");
        for (int latency : closingLatencies())
            for (const QString& trigger : chosenRows("QUARNEL_CLOSING_TRIGGERS", {"SIGTERM", "--quit"}))
                for (const QString& situation : kCommandSituations) {
                    const bool bySignal = trigger == QLatin1String("SIGTERM");
                    // The row carries only a bool, so an unknown name would otherwise run as
                    // --quit.
                    QVERIFY2(bySignal || trigger == QLatin1String("--quit"), qPrintable("no trigger named " + trigger));
                    QTest::addRow("%d ms, %s, %s", latency, bySignal ? "SIGTERM" : "--quit", qPrintable(situation))
                        << latency << bySignal << situation;
                }
    }
    void closeStopsEveryRouteFirst() {
        QFETCH(int, latency);
        QFETCH(bool, bySignal);
        QFETCH(QString, situation);
        const bool atBoot = situation == kCommandSituations[2];
        // Set before the application is launched, since a boot row has to find it at startup.
        setConnectAtStart(atBoot);
        // Declared before the App objects, so it is destroyed after them and the service outlives
        // its clients.
        SimProcess sim;
        QStringList args{QStringLiteral("--signed-in"), QStringLiteral("alice@quarnel.example")};
        if (atBoot) args << QStringLiteral("--latency-ms") << QString::number(latency);
        QVERIFY2(sim.start(args), qPrintable(sim.startError()));

        App app;
        QVERIFY(app.start());
        App connect;  // "--connect" from another start, answered once the start is
        if (!atBoot) {
            QVERIFY(sim.waitForLine(QStringLiteral("REQ get_latest_version"), 0, 15000));
            // Startup has reached this point on both sides, request logged and answer printed,
            // before the latency is raised below; otherwise startup would be slowed too.
            QVERIFY(app.waitForOutput(QStringLiteral("latestVersion = ")));
            if (situation == kCommandSituations[0]) {
                QCOMPARE(runApp({QStringLiteral("--connect")}).exitCode, 0);
                QVERIFY(sim.waitForLine(QStringLiteral("EVENT 1 ROUTE_ACTIVE"), 0, 10000));
            }
            QVERIFY(sim.command(QStringLiteral("latency %1").arg(latency)).startsWith(QLatin1String("OK")));
            // Only started, not waited for as in the branch above: waiting for its answer would
            // let the connection finish before the close.
            if (situation == kCommandSituations[1]) QVERIFY(connect.start({QStringLiteral("--connect")}));
        }
        if (situation != kCommandSituations[0]) QVERIFY(sim.waitForLine(QStringLiteral("REQ do_route_start"), 0, 20000));

        // The start request awaited above lies before this index, so any start counted from here
        // on was sent after the close began.
        const qsizetype from = sim.lineCount();
        App quit;
        // On Unix, terminate() sends SIGTERM.
        if (bySignal)
            app.process().terminate();
        else
            QVERIFY(quit.start({QStringLiteral("--quit")}));

        QVERIFY2(app.waitForExit(20000), qPrintable(app.output()));
        // A process killed by an unhandled SIGTERM would show as CrashExit, so this proves that
        // the application ended by itself. The exit code means something only after that.
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);
        QVERIFY(sim.waitForLine(QStringLiteral("LINK DOWN"), from));
        const qsizetype stop = sim.indexOf(QStringLiteral("REQ do_route_stop"), from);
        const qsizetype down = sim.indexOf(QStringLiteral("LINK DOWN"), from);
        // Both requests are looked up after the close began; -1 for a missing stop fails the first
        // condition.
        QVERIFY2(stop >= 0 && stop < down, qPrintable(sim.allLines().mid(from).join(QLatin1Char('\n'))));
        QCOMPARE(sim.count(QStringLiteral("REQ do_route_start"), from), 0);
        if (!bySignal) {
            // The command is a process of its own and may end after the application. Its output is
            // trimmed because of the line ending.
            QVERIFY(quit.waitForExit());
            QCOMPARE(quit.process().exitCode(), 0);
            QCOMPARE(quit.output().trimmed(), QStringLiteral("quit; routes stopped"));
        }
        // Polled, because the route ends some time after the stop request is logged.
        QTRY_COMPARE_WITH_TIMEOUT(simRoutes(sim), QStringLiteral("-"), 5000);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestClosingProcess)
#include "test_closing_process.moc"
