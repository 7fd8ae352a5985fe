// The application as a process: what happens when something outside asks it to end.
#include "support/sim_process.h"
#include "support/test_main.h"

#include <QProcess>
#include <QTest>

#include <csignal>

using quarnel::test::SimProcess;

class TestAppProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_APP").isEmpty(), "QUARNEL_APP is not set");
        QVERIFY2(!SimProcess::program().isEmpty(), "QUARNEL_SIM is not set");
    }

    // A termination signal runs the close sequence: routes are asked to
    // stop, the link ends, the exit status is 0.
    void terminationSignalClosesLikeTheWindow_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationSignalClosesLikeTheWindow() {
        QFETCH(int, signalNumber);
        SimProcess sim;
        QVERIFY2(sim.start({"--signed-in", "alice@quarnel.example"}), qPrintable(sim.startError()));

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(qEnvironmentVariable("QUARNEL_APP"), {});
        QVERIFY2(app.waitForStarted(5000), qPrintable(app.errorString()));
        // Signed in: the boot has read the user, so the window is in use.
        QVERIFY(sim.waitForLine("REQ get_platform_user_info", 0, 15000));
        const qsizetype from = sim.lineCount();

        QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
        QVERIFY2(app.waitForFinished(10000), "the application did not end");
        const QString output = QString::fromUtf8(app.readAll());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("Closing on signal %1").arg(signalNumber)), qPrintable(output));
        QVERIFY(sim.waitForLine("REQ get_all_routes", from));
        QVERIFY(sim.waitForLine("LINK DOWN", from));
        QVERIFY(sim.indexOf("REQ get_all_routes", from) < sim.indexOf("LINK DOWN", from));
        // A deliberate stop is not an error.
        QVERIFY2(!output.contains(QStringLiteral("onDisconnectFromServer is not yet called")), qPrintable(output));
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestAppProcess)
#include "test_app_process.moc"
