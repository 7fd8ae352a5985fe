// Closing the application in every way a user can, against a slow service:
// whatever is running or on its way, the routes are stopped before the link
// ends and the process exits with 0. The real window, tray and signal
// handling, started as main starts them, against quarneld-sim.
#include "closing_rows.h"
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "runtime/desktop/instance_command.h"
#include "state/app_router_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/qn_button.h"
#include "ui/window/app_start.h"
#include "ui/window/instance_commands.h"
#include "ui/window/main_app.h"
#include "ui/window/quarnel_tray.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace quarnel;
using quarnel::test::SimProcess;
using quarnel::test::chosenRows;
using quarnel::test::closingLatencies;
using quarnel::test::simRoutes;

namespace {

// The order counts: the test picks its branch by index, 0 to 2 by comparison and 3 through the
// final else, so a new trigger needs its own branch before that else.
const QStringList kTriggers{QStringLiteral("window close"), QStringLiteral("tray Quit"), QStringLiteral("SIGTERM"),
                            QStringLiteral("--quit")};
// Index 0 waits for the route to be active before the close, while 1 and 2 close with the start
// request still unanswered. Only 2 has the connect-at-start preference set.
const QStringList kSituations{QStringLiteral("route up"), QStringLiteral("Connect just pressed"),
                              QStringLiteral("boot connecting at start")};

}  // namespace

// Window and state run inside this test process, while the service is a simulator whose logged
// lines serve as evidence. Each row notes the log length just before closing and then judges only
// the lines after it, together with the exit codes recorded here.
class TestClosing : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    std::unique_ptr<SimProcess> sim_;
    // A QPointer turns null when the window is destroyed, so checks made after a close can ask for
    // "gone or hidden" without touching a dead object.
    QPointer<MyApp> window_;
    // Kept as a list so that a comparison with {0} fails on a wrong code, on no exit at all, and
    // on a second exit recorded by then.
    QList<int> exitCodes_;

    QNButton* connectButton() const {
        return window_ ? window_->findChild<QNButton*>(QStringLiteral("connectButton")) : nullptr;
    }
    // The button is looked up again on each poll, because it may not exist until the window shows
    // the page that holds it. False means that it did not become visible within 10 seconds.
    bool pressConnect() {
        if (!QTest::qWaitFor([this] { return connectButton() && connectButton()->isVisible(); }, 10000)) return false;
        QNButton* button = connectButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }

    // The application as main starts it, with this test's exit.
    void startApp() {
        state_ = std::make_unique<AppState>();
        window_ = startApplication(*qApp, *state_);
        // Recording the code in place of exiting keeps the test process alive, so the row can
        // still read the simulator's log afterwards. It is set before the window is shown, ahead
        // of anything that could close it.
        window_->desktop()->setExitFunction([this](int code) { exitCodes_ << code; });
        instanceHandler_ = instanceCommandHandler(*state_, window_);
        showAtStart(window_);
    }

    SingleInstance::Handler instanceHandler_;

private Q_SLOTS:
    void initTestCase() { test::startWindowTest(); }
    void init() {
        exitCodes_.clear();
    }
    void cleanup() {
        // The window before the state it shows; each row starts afresh.
        delete window_;
        // The handler was made from the state, so it is dropped before the state is.
        instanceHandler_ = {};
        state_.reset();
        // A row that failed early may have no simulator. It is stopped last, so the service
        // outlasts the window and state that talk to it.
        if (sim_) sim_->stop();
        sim_.reset();
        // A failed check returns from the test function at once, so the preference is reset here,
        // where it also happens after a failure. Otherwise the next test could connect at start
        // unasked.
        QuarnelPreferences::setConnectAtStart(false);
    }

    void closeStopsEveryRouteFirst_data() {
        QTest::addColumn<int>("latency");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("situation");
        // The rows are the full product: two latencies with all four triggers and three situations
        // would give 2 x 4 x 3 = 24.
        for (int latency : closingLatencies())
            for (const QString& trigger : chosenRows("QUARNEL_CLOSING_TRIGGERS", kTriggers))
                for (const QString& situation : kSituations)
                    QTest::addRow("%d ms, %s, %s", latency, qPrintable(trigger), qPrintable(situation))
                        << latency << trigger << situation;
    }
    void closeStopsEveryRouteFirst() {
        QFETCH(int, latency);
        QFETCH(QString, trigger);
        QFETCH(QString, situation);
        // Without this check a misspelt name from the environment would fall through to the last
        // branch below and run as --quit.
        QVERIFY2(kTriggers.contains(trigger), qPrintable(QStringLiteral("no trigger named ") + trigger));
        const bool atBoot = situation == kSituations[2];
        QuarnelPreferences::setConnectAtStart(atBoot);
        sim_ = std::make_unique<SimProcess>();
        QStringList args{QStringLiteral("--signed-in"), QStringLiteral("alice@quarnel.example")};
        // The boot rows connect during startup, so the simulator has to be slow from launch. The
        // other rows start at normal speed and are slowed later.
        if (atBoot) args << QStringLiteral("--latency-ms") << QString::number(latency);
        QVERIFY2(sim_->start(args), qPrintable(sim_->startError()));
        startApp();

        if (!atBoot) {
            QTRY_COMPARE_WITH_TIMEOUT(state_->router().route, AppRoute::veiledAccess, 10000);
            if (situation == kSituations[0]) {
                QVERIFY(pressConnect());
                QVERIFY(sim_->waitForLine(QStringLiteral("EVENT 1 ROUTE_ACTIVE"), 0, 10000));
            }
            // With the route up, this comes after the connection, so only the close is slow. With
            // Connect just pressed, it comes before the press, so the start itself is still
            // pending when the close arrives.
            QVERIFY(sim_->command(QStringLiteral("latency %1").arg(latency)).startsWith(QLatin1String("OK")));
            if (situation == kSituations[1]) QVERIFY(pressConnect());
        }
        // Connect just pressed and the boot's connection: the start is on its
        // way when the close comes.
        if (situation != kSituations[0]) QVERIFY(sim_->waitForLine(QStringLiteral("REQ do_route_start"), 0, 20000));

        // Marks the end of the log before the close. The start request that set up the row lies
        // before this index, so searches from here see only what the close caused.
        const qsizetype from = sim_->lineCount();
        std::optional<InstanceReply> reply;
        qsizetype linesAtReply = -1;
        if (trigger == kTriggers[0]) {
            window_->close();
        } else if (trigger == kTriggers[1]) {
            trayOf(window_)->quitAction()->trigger();
        } else if (trigger == kTriggers[2]) {
            ::kill(::getpid(), SIGTERM);
        } else {
            // The pointers are parameters, not captures: a coroutine copies its parameters into
            // its frame, whereas captures would die with this temporary lambda at the end of the
            // statement. The task is not awaited, so the test goes on while the quit is running.
            [](TestClosing* self, std::optional<InstanceReply>* out, qsizetype* lines) -> QCoro::Task<void> {
                SimProcess* sim = self->sim_.get();
                *out = co_await self->instanceHandler_(InstanceCommand::quit);
                *lines = sim->lineCount();
            }(this, &reply, &linesAtReply);
        }
        // Hidden at once (a signal arrives through the event loop).
        QTRY_VERIFY_WITH_TIMEOUT(!window_ || !window_->isVisible(), 1000);

        QTRY_COMPARE_WITH_TIMEOUT(exitCodes_, QList<int>{0}, 15000);
        // The exit code is recorded in this process and the log line comes from the simulator, so
        // the line may still be on its way.
        QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), from));
        const qsizetype stop = sim_->indexOf(QStringLiteral("REQ do_route_stop"), from);
        const qsizetype down = sim_->indexOf(QStringLiteral("LINK DOWN"), from);
        // A missing line has index -1, hence the separate test for stop. For example, stop at 41
        // and down at 44 passes; on failure the log since the close is printed.
        QVERIFY2(stop >= 0 && stop < down, qPrintable(sim_->allLines().mid(from).join(QLatin1Char('\n'))));
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 0);
        if (trigger == kTriggers[3]) {
            // There is no waiting here: the reply must have come by the time the exit was recorded
            // and the link was down.
            QVERIFY(reply);
            QCOMPARE(*reply, (InstanceReply{true, QStringLiteral("quit; routes stopped")}));
            QVERIFY(linesAtReply > stop);
        }
        // The stop the service took ends the route shortly after.
        QTRY_COMPARE_WITH_TIMEOUT(simRoutes(*sim_), QStringLiteral("-"), 5000);
    }

    // A start asked for once the close began never goes out: here Connect is
    // pressed and the close comes while the connection settings are on their way.
    void noStartAfterTheCloseBegan() {
        // The latency is fixed in this test, so it runs only when 400 is among the chosen
        // latencies and is not repeated for others.
        if (!closingLatencies().contains(400)) QSKIP("runs beside the 400 ms rows");
        sim_ = std::make_unique<SimProcess>();
        QVERIFY2(sim_->start({QStringLiteral("--signed-in"), QStringLiteral("alice@quarnel.example")}),
                 qPrintable(sim_->startError()));
        startApp();
        QTRY_COMPARE_WITH_TIMEOUT(state_->router().route, AppRoute::veiledAccess, 10000);
        QVERIFY(sim_->command(QStringLiteral("latency 400")).startsWith(QLatin1String("OK")));
        // Taken before the press, unlike in the table above, so that a start sent by either the
        // button or the tray is counted.
        const qsizetype from = sim_->lineCount();
        QVERIFY(pressConnect());
        // Connect sends the settings before the start. Seeing this request while replies take 400
        // ms puts the quit between the two steps.
        QVERIFY(sim_->waitForLine(QStringLiteral("REQ do_set_connection_settings"), from));
        trayOf(window_)->quitAction()->trigger();
        // The tray's Connect meanwhile is refused too.
        trayOf(window_)->connectAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(exitCodes_, QList<int>{0}, 15000);
        QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), from));
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 0);
        QVERIFY(sim_->indexOf(QStringLiteral("REQ get_all_routes"), from) < sim_->indexOf(QStringLiteral("LINK DOWN"), from));
        // No start went out, so there is no route whose end must be waited for, and one comparison
        // is enough.
        QCOMPARE(simRoutes(*sim_), QStringLiteral("-"));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its generated moc source must be
// included after it.
QUARNEL_TEST_WIDGETS_MAIN(TestClosing)
#include "test_closing.moc"
