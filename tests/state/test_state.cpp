/*
 * Drives the whole state layer, from boot to close, against a scripted service, without a real
 * service or window. A test scripts the answers, boots, presses or sends events, and then compares
 * the screen, the flags and the calls the service recorded. Route changes take two steps: the
 * service announces an event, the state reads the route back with get_route, so the answer is
 * scripted before the event is sent. Reboots sit in a manual scheduler until a test fires them.
 * Each test gets its own state, service and socket path, while locale, preferences and poll delay
 * belong to the process and are put back where a later test depends on them.
 */
#include "fake_service.h"
#include "state_doubles.h"
#include "support/test_main.h"

#include "client/rpc_client.h"
#include "config/config.h"
#include "runtime/log_output.h"
#include "i18n/locale_settings.h"
#include "state/app_state.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/connect_at_start.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <memory>

#include <unistd.h>

using namespace quarnel;
using quarnel::test::FakeService;
using quarnel::test::ManualScheduler;
using quarnel::test::RecordingShell;
using Json = nlohmann::ordered_json;

namespace {


// Runs the event loop until the task ends and hands back its result, so a test reads as
// straight-line code. Timers, socket traffic and other tasks go on meanwhile, which is why a
// second task started earlier can advance during this call.
template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// What the process log writes to standard output while it lives.
class CapturedLog {
public:
    // Redirects file descriptor 1 rather than a stream object, so whatever the process writes to
    // standard output is caught, whichever layer writes it. Both flushes must come before the
    // switch: text still buffered from before would otherwise land in the capture and be taken for
    // output of the code under test.
    CapturedLog() {
        std::fflush(stdout);
        quarnel::flushLogs();  // the log is written off this thread
        // Keeps a second descriptor to the real standard output; restore() needs it to undo the
        // redirection.
        saved_ = ::dup(1);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), 1);
    }
    ~CapturedLog() { restore(); }
    // Ends the capture before reading it, so what the test prints afterwards goes to the real
    // output again. Capturing does not resume after this call.
    QString text() {
        restore();
        std::rewind(file_);
        QByteArray out;
        char buffer[4096];
        // Reads in blocks until fread returns 0 and appends just the n bytes it got, since the
        // last block is usually shorter than the buffer.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, qsizetype(n));
        return QString::fromUtf8(out);
    }

private:
    // Runs from text() and again from the destructor; the second call has to do nothing. The
    // flushes come before the descriptor is switched back, or log lines still queued would go to
    // the real output and be missing from the capture.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        quarnel::flushLogs();
        ::dup2(saved_, 1);
        ::close(saved_);
        // Marks the redirection as undone. Without it the destructor would repeat dup2 and close
        // on a descriptor number that may by then belong to something else.
        saved_ = -1;
    }
    // Copy of the original standard output, or -1 when nothing is redirected.
    int saved_ = -1;
    FILE* file_ = nullptr;
};

}  // namespace

// The members below are rebuilt or cleared in init() for each test function and data row, so a
// test may script, drop or replace the service freely. The last test shuts the application down,
// so new tests belong before it.
class TestState : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    // Counts the tests so that each gets its own socket base: svc1, svc2 and so on. A late message
    // or leftover file of one test then cannot reach the next.
    int serial_ = 0;
    std::string base_;
    // Null stands for a service that is not running: boot() then skips serving, and the attempt
    // fails to connect. A test that replaces a service resets this pointer first, because the old
    // peer removes its socket files when it goes and would otherwise take away those of the new
    // one at the same path.
    std::unique_ptr<FakeService> service_;
    ManualScheduler scheduler_;
    RecordingShell shell_;
    // Path of the text file into which the notifier script writes one line for each notification.
    QString notifications_;

    // Scripts a service that a boot accepts: no error of its own, the same commit identifier and
    // the same version as this build, no routes. Tests override single answers afterwards. A
    // service made later in a test starts from these defaults again, so earlier overrides must be
    // repeated on it.
    std::unique_ptr<FakeService> makeService() {
        auto svc = std::make_unique<FakeService>(base_);
        svc->answer("get_service_info", {{"preBootError", nullptr}, {"ciCommitSHA", Config::CI_COMMIT_SHA()}});
        svc->answer("get_latest_version", {{"version", Config::version()}});
        svc->answer("get_all_routes", {{"routes", Json::array()}});
        svc->answer("get_route", {{"route", nullptr}});
        // Signed out is the default here: a boot ends on the sign-in screen unless the test
        // scripts a user for this call.
        svc->fail("get_platform_user_info", "platform", {{"platform_code", "ERR_AUTH_REQUIRED"}, {"message", ""}});
        svc->answer("get_nodes_list", {{"list", Json::array()}});
        svc->answer("get_user_services_accesses", {{"list", Json::array()}});
        return svc;
    }

    // Boots against the current service and waits for the boot to finish.
    void boot() {
        // The task is started first and left waiting, since the service can only serve a client
        // that is already connecting; awaiting it before serve() would wait for answers nobody
        // gives. A failed QVERIFY here leaves only this helper, and the calling test runs on.
        auto task = state_->application().boot(&shell_);
        if (service_) QVERIFY(service_->serve());
        await(std::move(task));
    }

    // Gives one entry for each notification in the form title|body. A file that cannot be opened
    // counts as no notifications, which is the normal case because init() removes it and the
    // script creates it on first use.
    QStringList sentNotifications() const {
        QFile f(notifications_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A live privacy route in the table, learnt from the service's event.
    void addPrivacyRoute(qint64 id, const std::string& status) {
        // The answer must be in place before the event goes out, because the event makes the state
        // ask for the route at once.
        service_->answer("get_route", {{"route", FakeService::route(id, status, true)}});
        service_->sendEvent(FakeService::routeEvent(id, status));
        QTRY_VERIFY(state_->global().getPrivacyRoute().has_value());
        // The presence check alone is not enough when the table already holds a privacy route, as
        // when route 21 goes from ROUTE_ACTIVE to PENDING_STOP: it would pass on the old entry.
        // Waiting for the status makes sure that the new read has arrived.
        QTRY_COMPARE(int(state_->global().getPrivacyRoute()->status),
                     int(*userRouteStatusFromWire(status)));
    }

private Q_SLOTS:
    // Runs once before all tests. The preferences and the changed PATH hold for the whole process,
    // so the notifier is installed here and just its output file is cleared for each test.
    void initTestCase() {
        QuarnelPreferences::init();
        // A stand-in notifier on PATH records every notification.
        const QString bin = QDir::temp().filePath("state-bin");
        QDir().mkpath(bin);
        notifications_ = bin + "/notifications.txt";
        QFile script(bin + "/notify-send");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The doubled backslash leaves \n for the shell's printf, which writes title, bar, body
        // and line end. Only %1 is a place marker for arg(); the %s parts pass through untouched.
        // Appending with >> keeps earlier notifications of the same test.
        script.write(QString("#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> '%1'\n").arg(notifications_).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The directory goes in front of the old PATH so that this script is found before an
        // installed notify-send, while the other programs stay reachable.
        qputenv("PATH", bin.toLocal8Bit() + ":" + qgetenv("PATH"));
    }

    // The path is put into the environment before the state and the service are made, so both
    // sides use the same fresh socket. The scheduler is set before any boot, because a boot that
    // fails schedules its retry through it.
    void init() {
        base_ = (test::scratchRoot() + QString("/svc%1").arg(++serial_)).toStdString();
        qputenv("QUARNEL_RPC_PATH", QByteArray::fromStdString(base_));
        scheduler_.pending.clear();
        // Every test has its own state; scheduled reboots are kept for the test to fire.
        state_ = std::make_unique<AppState>();
        state_->application().setScheduler(scheduler_.get());
        shell_.closed = 0;
        // Clears what earlier tests may have changed: some raise notifications and some switch the
        // language, and expected texts are compared in the current one.
        QFile::remove(notifications_);
        LocaleSettings::instance().setLocale(AppLocale::en);
        service_ = makeService();
    }

    // The order matters: the state goes first and drops its client, the event loop then runs for a
    // moment to handle what that leaves behind, and the service goes last so the link does not end
    // under a living state and look like a crash.
    void cleanup() {
        state_.reset();
        QTest::qWait(20);  // let the old link wind down
        service_.reset();
    }

    // Covers three tries: the boot, a retry that still finds nothing, and one that finds the
    // service. Each failed try must leave exactly one scheduled successor, so retries neither stop
    // nor pile up.
    void missingServiceRetriesEveryFiveSecondsUntilItAppears() {
        service_.reset();
        boot();
        QCOMPARE(state_->global().preBootError.value_or(""), QuarnelApplication::cannotConnectText());
        QCOMPARE(scheduler_.pending.size(), size_t(1));
        QCOMPARE(scheduler_.pending.front().first, std::chrono::milliseconds(5000));

        scheduler_.fireAll();  // still nothing listening
        // fireAll() takes the due work out of the list before running it, so the single entry seen
        // here was scheduled by the failed retry and is not the old one.
        QTRY_COMPARE(scheduler_.pending.size(), size_t(1));

        service_ = makeService();
        // Boots directly so that the test holds the task and can await its end; work run by the
        // scheduler returns nothing to wait on.
        auto task = state_->application().boot(&shell_);  // what the next retry runs
        QVERIFY(service_->serve());
        await(std::move(task));
        QVERIFY(!state_->global().preBootError);
        QCOMPARE(state_->router().route, AppRoute::signin);
        QCOMPARE(state_->auth().status, AuthStatus::loggedOut);
    }

    // Each row differs from the identifier of this build in another way. The full form of the same
    // commit is refused too: the comparison is for equality, not for a common beginning.
    void commitIdentifierMustMatchExactly_data() {
        QTest::addColumn<QString>("serviceSha");
        QTest::newRow("other build") << "abcdef";
        QTest::newRow("full 40 digits") << QString::fromStdString(Config::fullCommitSha());
        QTest::newRow("empty") << "";
    }
    void commitIdentifierMustMatchExactly() {
        QFETCH(QString, serviceSha);
        // A build whose identifier is already the row's value would match, and there would be no
        // refusal to test.
        if (serviceSha == QString::fromStdString(Config::CI_COMMIT_SHA())) QSKIP("build identifier is short");
        service_->answer("get_service_info", {{"preBootError", nullptr}, {"ciCommitSHA", serviceSha.toStdString()}});
        boot();
        const QString ours = QString::fromStdString(Config::CI_COMMIT_SHA());
        QCOMPARE(state_->global().preBootError.value_or(""),
                 "The CI_COMMIT_SHA does not match\nValue of UI: " + ours + "\nValue of Service: " + serviceSha +
                     "\nHint: you may need to restart the quarneld service.");
        // Unlike a missing service, a mismatch does not go away by waiting, so no reboot may be
        // scheduled. The short wait that follows gives a stray call time to reach the service
        // before the counts are read as zero.
        QVERIFY(scheduler_.pending.empty());  // no retry
        QTest::qWait(50);
        QCOMPARE(service_->count("get_all_routes"), 0);
        QCOMPARE(service_->count("get_platform_user_info"), 0);
    }

    // An error reported by the service itself ends the boot before sign-in is looked up, and the
    // screen stays on loading. The route table is still read, and no retry is scheduled.
    void servicePreBootErrorStopsStartButLoadsTheTable() {
        service_->answer("get_service_info",
                         {{"preBootError", "Network adapter missing"}, {"ciCommitSHA", Config::CI_COMMIT_SHA()}});
        boot();
        QCOMPARE(state_->global().preBootError.value_or(""), QString("Network adapter missing"));
        QVERIFY(scheduler_.pending.empty());
        // Polled rather than compared at once, because the table call may reach the service after
        // the boot task has ended.
        QTRY_COMPARE(service_->count("get_all_routes"), 1);
        QCOMPARE(service_->count("get_platform_user_info"), 0);
        QCOMPARE(state_->router().route, AppRoute::loading);
    }

    void signedInUserOpensPrivacyAccess() {
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        QCOMPARE(state_->router().route, AppRoute::veiledAccess);
        QCOMPARE(state_->auth().status, AuthStatus::loggedIn);
        QCOMPARE(state_->auth().user->name, QString("Ada"));
    }

    void newerLatestVersionMeansMustUpgrade_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }
    // The upgrade verdict replaces the sign-in status in both rows and leaves no user behind. The
    // screen is still chosen by whether a user was found: with Ada scripted it is veiledAccess,
    // without her signin.
    void newerLatestVersionMeansMustUpgrade() {
        QFETCH(bool, signedIn);
        service_->answer("get_latest_version", {{"version", "99.0.0"}});
        if (signedIn) service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        QCOMPARE(state_->auth().status, AuthStatus::mustUpgrade);
        QVERIFY(!state_->auth().user);
        QCOMPARE(state_->auth().latestVersion->version, QString("99.0.0"));
        QCOMPARE(state_->router().route, signedIn ? AppRoute::veiledAccess : AppRoute::signin);
    }

    void lostLinkShowsCrashClosesDialogsAndBootsAgain() {
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        addPrivacyRoute(4, "ROUTE_ACTIVE");
        // Switching the language after the boot shows that the crash text is taken from the
        // language in force when the link is lost, since t() below gives the German one.
        LocaleSettings::instance().setLocale(AppLocale::de);

        service_->peer().hangUp();
        QTRY_COMPARE(shell_.closed, 1);
        QCOMPARE(state_->global().preBootError.value_or(""),
                 t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p);
        QCOMPARE(state_->router().route, AppRoute::loading);
        // One lost link gives one reboot, however many parts of the state notice it.
        QCOMPARE(scheduler_.pending.size(), size_t(1));

        service_.reset();  // the old peer removes its socket files
        service_ = makeService();
        scheduler_.fireAll();  // the reboot resets every object, then boots
        // Read right after fireAll() and before the new service is served. The boot is still
        // waiting for its answers, so the empty table and the notReady status come from the reset
        // alone.
        QVERIFY(state_->global().routes().empty());
        QCOMPARE(state_->auth().status, AuthStatus::notReady);
        QVERIFY(service_->serve());
        // Ada was signed in before the loss, but the new service has the default answers, so the
        // reboot ends on sign-in. The user is asked for anew and not carried over.
        QTRY_COMPARE(state_->router().route, AppRoute::signin);
        QVERIFY(!state_->global().preBootError);
    }

    // The state tells the view when the next try is due and while one runs.
    void triesAreScheduledAndTold() {
        service_.reset();
        QuarnelApplication& app = state_->application();
        bool sawTrying = false;
        // Samples retrying() at every change signal, because a failed try may begin and end inside
        // one call and would not be visible from outside afterwards.
        const QMetaObject::Connection watch =
            connect(&app, &QuarnelApplication::changed, this, [&] { sawTrying = sawTrying || app.retrying(); });
        // The lambda refers to local variables, while the application object lives on until
        // cleanup(). Without the disconnect, a later signal would write to a variable that is
        // gone, also when a check leaves the test early.
        const auto unwatch = qScopeGuard([&] { disconnect(watch); });
        QSignalSpy changed(&app, &QuarnelApplication::changed);
        boot();
        QVERIFY(changed.count() >= 1);
        QVERIFY(app.nextTry());
        // The upper bound is the five-second delay itself; the lower one allows up to a second for
        // the boot to return and the test to get here.
        QVERIFY(app.nextTry()->remainingTime() > 4000 && app.nextTry()->remainingTime() <= 5000);
        QVERIFY(!app.retrying());

        scheduler_.fireAll();  // still nothing listening: tried, failed, scheduled again
        QVERIFY(sawTrying);
        QTRY_COMPARE(scheduler_.pending.size(), size_t(1));
        QVERIFY(app.nextTry());
        QVERIFY(!app.retrying());

        service_ = makeService();
        // Cleared so that the check at the end speaks of this successful try and not of the failed
        // one before it.
        sawTrying = false;
        scheduler_.fireAll();
        // While a try runs there is no due time, and while one is scheduled nothing is being
        // tried. The view can therefore show a countdown or a busy state, never both.
        QVERIFY(app.retrying());
        QVERIFY(!app.nextTry());
        QVERIFY(service_->serve());
        QTRY_COMPARE(state_->router().route, AppRoute::signin);
        QTRY_VERIFY(!app.retrying());
        QVERIFY(!app.nextTry());
        QVERIFY(sawTrying);

        // A dropped schedule is told too.
        app.delayedReboot();
        QVERIFY(app.nextTry());
        app.cancelDelayedReboot();
        QVERIFY(!app.nextTry());
    }

    // The rows pair whether a route was live before the loss with whether the new table still has
    // it. Only live before and missing after counts as linkLost.
    void aRouteUpWhenTheLinkWentIsLookedForAfterwards_data() {
        QTest::addColumn<bool>("routeBefore");
        QTest::addColumn<bool>("routeAfter");
        QTest::addColumn<int>("loss");
        QTest::newRow("it survived") << true << true << int(RouteLoss::none);
        QTest::newRow("it is gone") << true << false << int(RouteLoss::linkLost);
        QTest::newRow("there was none") << false << false << int(RouteLoss::none);
    }
    // Only the table after the reboot tells whether the route survived the
    // lost link; failed tries in between do not forget it.
    void aRouteUpWhenTheLinkWentIsLookedForAfterwards() {
        QFETCH(bool, routeBefore);
        QFETCH(bool, routeAfter);
        QFETCH(int, loss);
        VeiledAccessProvider& access = state_->access();
        access.clearVeiledAccess();
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        if (routeBefore) addPrivacyRoute(4, "ROUTE_ACTIVE");

        service_->peer().hangUp();
        QTRY_COMPARE(state_->router().route, AppRoute::loading);
        service_.reset();
        // Puts a failed attempt between the loss and the recovery. It resets the state once more,
        // and the knowledge that a route was up has to outlive that.
        scheduler_.fireAll();  // a try with nobody listening
        QTRY_COMPARE(scheduler_.pending.size(), size_t(1));
        // With no table loaded yet the fate of the route is open, so no loss may be reported at
        // this point.
        QVERIFY(access.routeLoss() == RouteLoss::none);

        service_ = makeService();
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        if (routeAfter)
            service_->answer("get_all_routes", {{"routes", Json::array({FakeService::route(4, "ROUTE_ACTIVE", true)})}});
        scheduler_.fireAll();
        QVERIFY(service_->serve());
        // The verdict depends on the loaded table, so both the table and the screen are awaited
        // before the loss is compared.
        QTRY_VERIFY(state_->global().routeTableLoaded());
        QTRY_COMPARE(state_->router().route, AppRoute::veiledAccess);
        QCOMPARE(int(access.routeLoss()), loss);
        // Acknowledging clears the report, so the same loss is not shown twice.
        access.acknowledgeRouteLoss();
        QVERIFY(access.routeLoss() == RouteLoss::none);
    }

    // A loss is reported for a route that was up or trying to come back, and to a signed-in user.
    // A route that was on its way up or down, or one seen while signed out, ends without a report.
    void aRouteGoingDownUnaskedIsALoss_data() {
        QTest::addColumn<QString>("statusBefore");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("loss");
        QTest::newRow("up, signed in") << "ROUTE_ACTIVE" << true << int(RouteLoss::routeLost);
        QTest::newRow("reconnecting, signed in") << "RECONNECTING" << true << int(RouteLoss::routeLost);
        // A start that failed is the start's outcome, said where it was pressed.
        QTest::newRow("starting") << "PENDING_START" << true << int(RouteLoss::none);
        QTest::newRow("stopping") << "PENDING_STOP" << true << int(RouteLoss::none);
        QTest::newRow("signed out") << "ROUTE_ACTIVE" << false << int(RouteLoss::none);
    }
    void aRouteGoingDownUnaskedIsALoss() {
        QFETCH(QString, statusBefore);
        QFETCH(bool, signedIn);
        QFETCH(int, loss);
        VeiledAccessProvider& access = state_->access();
        access.clearVeiledAccess();
        if (signedIn) service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        addPrivacyRoute(7, statusBefore.toStdString());
        // Once the event says inactive, the service no longer knows the route: the null answer is
        // what takes it out of the table.
        service_->answer("get_route", {{"route", nullptr}});
        service_->sendEvent(FakeService::routeEvent(7, "ROUTE_INACTIVE"));
        QTRY_VERIFY(!state_->global().getPrivacyRoute());
        QCOMPARE(int(access.routeLoss()), loss);
        access.clearVeiledAccess();
    }

    // A Disconnect of this client is no loss.
    void aDisconnectIsNoLoss() {
        VeiledAccessProvider& access = state_->access();
        access.clearVeiledAccess();
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        addPrivacyRoute(8, "ROUTE_ACTIVE");
        service_->answer("do_stop_all_routes", Json::object());
        service_->answer("get_route", {{"route", nullptr}});
        // The press is started but not awaited, so the event that the route went down arrives
        // while the disconnect is still under way. That is the order in which a wanted stop could
        // be mistaken for a loss.
        auto press = access.connectOrDisconnect();
        service_->sendEvent(FakeService::routeEvent(8, "ROUTE_INACTIVE"));
        await(std::move(press));
        QTRY_VERIFY(!state_->global().getPrivacyRoute());
        // The loss would be reported after the route has left the table, so the test gives it time
        // to appear before it checks that there is none.
        QTest::qWait(50);
        QVERIFY(access.routeLoss() == RouteLoss::none);
    }

    void routeTableFollowsEventsAndNotifiesOnlyWhenSignedIn() {
        boot();  // signed out
        service_->answer("get_route", {{"route", FakeService::route(9, "PENDING_START", false,
                                                                    FakeService::access("s1", "Wiki", true))}});
        service_->sendEvent(FakeService::routeEvent(9, "PENDING_START"));
        QTRY_VERIFY(state_->global().isAnyServiceActive());
        // A notification comes from a separate process writing a file, so its absence means
        // something only after a wait.
        QTest::qWait(100);
        QVERIFY(sentNotifications().isEmpty());

        // Sets the status directly rather than signing in, which changes nothing but the condition
        // under test and keeps route 9 in the table.
        state_->auth().setStatus(AuthStatus::loggedIn);
        LocaleSettings::instance().setLocale(AppLocale::fr);
        service_->answer("get_route", {{"route", nullptr}});  // the service no longer knows it
        QSignalSpy serviceChanged(&state_->services(), &VeiledServiceProvider::changed);
        service_->sendEvent(FakeService::routeEvent(9, "ROUTE_INACTIVE"));
        QTRY_VERIFY(!state_->global().isAnyServiceActive());
        QVERIFY(serviceChanged.count() >= 1);
        // The expected text is built after the switch to French and must match the whole list, so
        // a second notification for the same change would fail too. It is polled because the
        // script writes it in its own time.
        QTRY_COMPARE(sentNotifications(), QStringList{"Quarnel Orlix|" + t().status.status_status(t().status.disconnected)});
    }

    void tableKeepsFirstInsertionOrder() {
        service_->answer("get_all_routes",
                         {{"routes", Json::array({FakeService::route(1, "ROUTE_ACTIVE", true),
                                                  FakeService::route(2, "PENDING_START", true)})}});
        boot();
        // Both routes are privacy routes, so the lookup has two candidates. After route 1 is read
        // again, the lookup must still give route 1; had the update moved it to the end, a search
        // from the front would meet route 2 first.
        QTRY_COMPARE(state_->global().routes().size(), size_t(2));
        service_->answer("get_route", {{"route", FakeService::route(1, "PENDING_STOP", true)}});
        service_->sendEvent(FakeService::routeEvent(1, "PENDING_STOP"));
        QTRY_COMPARE(state_->global().getPrivacyRoute()->status, UserRouteStatus::PENDING_STOP);
        QCOMPARE(state_->global().getPrivacyRoute()->id, qint64(1));
    }

    void aBurstOfRouteEventsReadsTheRouteOnceMoreNotOncePerEvent() {
        boot();
        // The first read answers an older state than the events that follow it.
        auto reads = std::make_shared<std::atomic<int>>(0);
        // The counter is shared and atomic because the handler may run apart from the test's own
        // thread. The old value selects the answer: 0 gives PENDING_START for the first read, 1
        // and above give ROUTE_ACTIVE.
        service_->on("get_route", [reads](const Json&) {
            const char* status = (*reads)++ == 0 ? "PENDING_START" : "ROUTE_ACTIVE";
            return FakeService::Answer{{{"route", FakeService::route(4, status, true)}}, {}, {}};
        });
        // Events alternate by index, and the last one, 199, is odd and says ROUTE_ACTIVE, which
        // agrees with what the later reads answer.
        const int events = 200;
        for (int i = 0; i < events; ++i)
            service_->sendEvent(FakeService::routeEvent(4, i % 2 ? "ROUTE_ACTIVE" : "RECONNECTING"));
        // The events that came in during the first read are not lost: one
        // more read brings the table to the newest state.
        QTRY_VERIFY(state_->global().getPrivacyRoute().has_value());
        QTRY_COMPARE(state_->global().getPrivacyRoute()->status, UserRouteStatus::ROUTE_ACTIVE);
        QTest::qWait(200);
        // The bound is 200 / 4 = 50 reads. It leaves room for several rounds of arriving events
        // and still fails if each event causes its own read. The wait before it lets late reads be
        // counted.
        QVERIFY2(service_->count("get_route") < events / 4,
                 qPrintable(QString("%1 reads for %2 events").arg(service_->count("get_route")).arg(events)));
    }

    void navigationGuard() {
        boot();
        auto& router = state_->router();
        router.navigateTo(AppRoute::veiledAccess);
        QSignalSpy spy(&router, &AppRouterProvider::changed);
        router.navigateTo(AppRoute::veiledAccess);  // same route: nothing, even with a live route later
        QCOMPARE(spy.count(), 0);

        addPrivacyRoute(3, "ROUTE_ACTIVE");
        // Asking for the current screen stays a no-op with a route live: it neither throws nor
        // signals, so the comparison with the current route comes before the guard.
        router.navigateTo(AppRoute::veiledAccess);
        QCOMPARE(spy.count(), 0);
        // Written out rather than with the throwing macro because the text of the refusal is
        // checked as well. QFAIL covers the case where the call returns normally.
        try {
            router.navigateTo(AppRoute::veiledServices);
            QFAIL("navigation was not refused");
        } catch (const NavigateError& e) {
            QCOMPARE(e.message, QString("Please firstly disconnect"));
        }
        QCOMPARE(router.route, AppRoute::veiledAccess);
        // The second argument forces the move past the guard. A lost link depends on this, since
        // it must reach the loading screen with a route still in the table.
        router.navigateTo(AppRoute::loading, true);
        QCOMPARE(router.route, AppRoute::loading);
    }

    void leavingServicesWithAnInactiveTunnelListedIsRefused() {
        service_->answer("get_all_routes", {{"routes", Json::array({FakeService::route(
                                                           5, "ROUTE_INACTIVE", false, FakeService::access("s1", "Wiki", false))})}});
        boot();
        // A tunnel in the table counts as active here whatever its status, so ROUTE_INACTIVE is
        // enough to hold the user on the services screen. Entering that screen with the tunnel
        // listed is allowed; leaving it is refused.
        QTRY_VERIFY(state_->global().isAnyServiceActive());
        auto& router = state_->router();
        router.navigateTo(AppRoute::veiledServices);
        QVERIFY_THROWS_EXCEPTION(NavigateError, router.navigateTo(AppRoute::veiledAccess));
    }

    void enteringPrivacyAccessReloadsTheSwitches() {
        QuarnelPreferences::setAutoReconnect(true);
        QuarnelPreferences::setKillSwitch(true);
        auto& access = state_->access();
        // Stale values are planted first, so the checks prove that entering the screen resets them
        // and loads the two switches from the stored preferences. No service is needed for this.
        access.isReady = true;
        access.customNodes = true;
        state_->router().navigateTo(AppRoute::veiledAccess, true);
        QVERIFY(!access.isReady);
        QVERIFY(!access.customNodes);
        QVERIFY(access.autoReconnect);
        QVERIFY(access.killSwitch);
    }

    void autoRetryAndKillSwitchAreStored() {
        auto& access = state_->access();
        access.setAutoRetry(true);
        access.setKillSwitch(true);
        QVERIFY(QuarnelPreferences::getKillSwitch());
        access.setAutoRetry(true);  // does not touch the kill switch
        QVERIFY(access.killSwitch);
        // Switching auto retry off takes the kill switch with it, in memory and in the stored
        // preferences. Switching it on leaves the kill switch as it is.
        access.setAutoRetry(false);
        QVERIFY(!access.autoReconnect);
        QVERIFY(!access.killSwitch);
        QVERIFY(!QuarnelPreferences::getAutoReconnect());
        QVERIFY(!QuarnelPreferences::getKillSwitch());
    }

    void duplicatedNodesAreRefusedWithoutSending() {
        boot();
        // Drops the calls the boot made, so that an empty list below means the press sent nothing
        // at all.
        service_->clearLog();
        auto& access = state_->access();
        // The same address at two positions makes a duplicate. It is found on the client, before
        // the connection settings are sent, so the service sees no half-finished start.
        access.setNodeConstraint(NodeRole::pu1, {std::nullopt, QString("10.1.0.1")});
        access.setNodeConstraint(NodeRole::slave, {std::nullopt, QString("10.1.0.1")});
        QCOMPARE(await(access.connectOrDisconnect()).kind, RouteOutcome::Kind::duplicatedNodes);
        QTest::qWait(50);
        QVERIFY(service_->procedures().empty());

        // Same country at two positions is not a duplicate.
        access.routeConstraint = {};
        access.setNodeConstraint(NodeRole::pu1, {QString("DE"), std::nullopt});
        access.setNodeConstraint(NodeRole::pu2, {QString("DE"), std::nullopt});
        service_->answer("do_route_start", {{"routeId", 12}});
        QCOMPARE(await(access.connectOrDisconnect()).kind, RouteOutcome::Kind::sent);
        // The settings have to reach the service before the start that uses them, and each goes
        // out once.
        QCOMPARE(service_->procedures(), (std::vector<std::string>{"do_set_connection_settings", "do_route_start"}));
        const Json start = service_->bodiesOf("do_route_start").front();
        QVERIFY(start["mode"] == "privacy");
        QVERIFY(start["routeConstraint"]["pu2"]["country"] == "DE");
    }

    // A network layer error carries its own text, which is shown unchanged. A platform error
    // arrives here as a code without text, so its message is the one the client keeps for that
    // code.
    void refusedPrivacyStartBecomesTheOutcome_data() {
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("network layer") << "sdk" << R"({"code":3,"message":"No route to the exit node"})"
                                       << "No route to the exit node";
        QTest::newRow("platform") << "platform" << R"({"platform_code":"ERR_NETWORK","message":""})"
                                  << "Network error, please check your internet connection.";
    }
    void refusedPrivacyStartBecomesTheOutcome() {
        QFETCH(QString, errorClass);
        QFETCH(QString, data);
        QFETCH(QString, message);
        boot();
        service_->fail("do_route_start", errorClass.toStdString(), Json::parse(data.toStdString()));
        const RouteOutcome outcome = await(state_->access().connectOrDisconnect());
        QCOMPARE(outcome.kind, RouteOutcome::Kind::refused);
        QCOMPARE(outcome.message, message);
        QVERIFY(state_->global().routes().empty());
        // The refusal ends the press: idle again, and a new press is heard.
        QVERIFY(!state_->access().isBusy());
        QCOMPARE(state_->access().status(), UserRouteStatus::ROUTE_INACTIVE);
        // The second press is refused as well, but the count of 2 proves that it was sent. Had the
        // first refusal left the press pending, this one would be ignored and the count would stay
        // at 1.
        await(state_->access().connectOrDisconnect());
        QCOMPARE(service_->count("do_route_start"), 2);
    }

    // From the press until the route table shows its effect, the route shows
    // as starting or stopping and further presses (screen, tray, command line)
    // send nothing.
    void aPressInFlightShowsAtOnceAndActsOnce() {
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        auto& access = state_->access();
        service_->answer("do_route_start", {{"routeId", 21}});
        service_->clearLog();
        QSignalSpy notified(&access, &VeiledAccessProvider::changed);

        // Held rather than awaited: the task runs up to its first wait inside this call, so the
        // checks that follow see the state before the event loop has delivered any answer.
        auto first = access.connectOrDisconnect();
        // Before any answer.
        QVERIFY(access.isBusy());
        QCOMPARE(access.status(), UserRouteStatus::PENDING_START);
        QVERIFY(notified.count() >= 1);
        QCOMPARE(await(access.connectOrDisconnect()).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(await(std::move(first)).kind, RouteOutcome::Kind::sent);
        // Answered, but the table has not heard of the route yet.
        QVERIFY(access.isBusy());
        QCOMPARE(access.status(), UserRouteStatus::PENDING_START);
        // The answer alone does not end the press. Between it and the route's appearance in the
        // table a further press would find no live route and start a second one.
        QCOMPARE(await(access.connectOrDisconnect()).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(service_->count("do_set_connection_settings"), 1);
        QCOMPARE(service_->count("do_route_start"), 1);
        QCOMPARE(service_->count("do_route_stop"), 0);

        // The route showing up in the table releases the press, and from here the displayed status
        // comes from the table.
        addPrivacyRoute(21, "ROUTE_ACTIVE");
        QVERIFY(!access.isBusy());
        QCOMPARE(access.status(), UserRouteStatus::ROUTE_ACTIVE);

        // Disconnect the same way.
        service_->answer("get_all_routes", {{"routes", Json::array({FakeService::route(21, "ROUTE_ACTIVE", true)})}});
        auto stop = access.connectOrDisconnect();
        QVERIFY(access.isBusy());
        QCOMPARE(access.status(), UserRouteStatus::PENDING_STOP);
        QCOMPARE(await(access.connectOrDisconnect()).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(await(std::move(stop)).kind, RouteOutcome::Kind::sent);
        // The stop was accepted, but the table still says ROUTE_ACTIVE; the pending press covers
        // that with PENDING_STOP so the button does not jump back.
        QCOMPARE(access.status(), UserRouteStatus::PENDING_STOP);
        QCOMPARE(await(access.connectOrDisconnect()).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(service_->count("do_route_stop"), 1);
        QCOMPARE(service_->count("do_route_start"), 1);

        // PENDING_STOP in the table is effect enough to end the press; it need not wait for the
        // route to disappear.
        addPrivacyRoute(21, "PENDING_STOP");
        QVERIFY(!access.isBusy());
        // A reboot forgets a press whose answer was lost with the link.
        auto cut = access.connectOrDisconnect();
        QVERIFY(access.isBusy());
        // Forgets the press while its task is still running. The task is awaited afterwards so
        // that it ends inside this test and not during cleanup.
        access.reset();
        QVERIFY(!access.isBusy());
        await(std::move(cut));
    }

    void pressingWhileStartingStopsEveryRoute() {
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        addPrivacyRoute(7, "PENDING_START");
        // The screen shows the starting privacy route 7, but the service also runs tunnel 8. The
        // press stops what the service lists, so both ids are expected.
        service_->answer("get_all_routes", {{"routes", Json::array({FakeService::route(7, "PENDING_START", true),
                                                                    FakeService::route(8, "ROUTE_ACTIVE", false,
                                                                                       FakeService::access("s1", "Wiki", true))})}});
        service_->clearLog();
        QCOMPARE(await(state_->access().connectOrDisconnect()).kind, RouteOutcome::Kind::sent);
        std::vector<qint64> stopped;
        for (const Json& body : service_->bodiesOf("do_route_stop")) stopped.push_back(body["routeId"].get<qint64>());
        // Sorted because the test claims which routes are stopped and says nothing about their
        // order.
        std::sort(stopped.begin(), stopped.end());
        QCOMPARE(stopped, (std::vector<qint64>{7, 8}));
        QCOMPARE(service_->count("do_route_start"), 0);
    }

    void fetchDataBuildsPoolsAndKeepsConstraintOnlyWhileLive() {
        // Answers by the type asked for. Node a is listed under pu and again under master, and DE
        // occurs twice within pu, which gives the duplicates that the checks below need.
        service_->on("get_nodes_list", [](const Json& body) {
            const std::string type = body["type"];
            Json list = Json::array();
            if (type == "pu") {
                list.push_back(FakeService::node("a", "10.1.0.1", "DE", 52.5, 13.4));
                list.push_back(FakeService::node("b", "10.1.0.2", "FR", 48.8, 2.3));
                list.push_back(FakeService::node("c", "10.1.0.9", "DE", 50.1, 8.6));
            } else if (type == "master") {
                list.push_back(FakeService::node("d", "10.2.0.1", "NL", 52.3, 4.9));
                list.push_back(FakeService::node("a", "10.1.0.1", "DE", 52.5, 13.4));
            } else {
                list.push_back(FakeService::node("e", "10.3.0.1", "US", 40.7, -74.0));
            }
            return FakeService::Answer{{{"list", list}}, {}, {}};
        });
        boot();
        auto& access = state_->access();
        access.setNodeConstraint(NodeRole::far, {QString("US"), std::nullopt});
        await(access.fetchData());
        QVERIFY(access.isReady);
        // Three, two and one nodes make six entries; the address shared by two lists is kept once,
        // which leaves five.
        QCOMPARE(access.nodes.size(), 5);  // 10.1.0.1 once
        // Countries appear once each in the order they are first met: DE, FR, DE becomes DE, FR.
        // The node pool below keeps all three nodes, since two of them merely share a country.
        QCOMPARE(access.getCountryPool(NodeRole::pu2), (QStringList{"DE", "FR"}));
        QCOMPARE(access.getCountryPool(NodeRole::master), (QStringList{"NL", "DE"}));
        QCOMPARE(access.getNodePool(NodeRole::slave).size(), 3);
        QCOMPARE(access.routeConstraint, QuarnelRouteConstraint{});  // no live route: discarded
        // An address that no list contains gives a placeholder node with that address and not an
        // error, so a route through an unlisted node can still be displayed.
        QCOMPARE(access.getNodeByIP("192.0.2.1").country, QString("unknown"));
        QCOMPARE(access.getNodeByIP("192.0.2.1").address, QString("192.0.2.1"));

        // The same constraint is set again, this time with a live route. The fetch must then keep
        // it, because it describes the route in use.
        access.setNodeConstraint(NodeRole::far, {QString("US"), std::nullopt});
        addPrivacyRoute(2, "ROUTE_ACTIVE");
        await(access.fetchData());
        QCOMPARE(access.routeConstraint.pr.country.value_or(""), QString("US"));
        QCOMPARE(access.getConnectedNodeIP(NodeRole::master).value_or(""), QString("10.2.0.1"));
        QCOMPARE(access.getNodeRole(access.getNodeByIP("10.1.0.3")), std::optional<NodeRole>(NodeRole::slave));
    }

    void tunnelStartAndStop() {
        const Json wiki = FakeService::access("s1", "Wiki", true);
        service_->answer("get_user_services_accesses", {{"list", Json::array({wiki})}});
        boot();
        auto& services = state_->services();
        await(services.fetchData());
        QVERIFY(services.isReady);
        QCOMPARE(services.accesses.size(), 1);

        service_->answer("do_route_start", {{"routeId", 31}});
        QCOMPARE(await(services.connectOrDisconnect(services.accesses.front())).kind, RouteOutcome::Kind::sent);
        // The access record goes back to the service complete, exactly as it was listed, and not
        // just as an id.
        QVERIFY(service_->bodiesOf("do_route_start").front()["service"] == wiki);

        service_->answer("get_route", {{"route", FakeService::route(31, "PENDING_START", false, wiki)}});
        service_->sendEvent(FakeService::routeEvent(31, "PENDING_START"));
        QTRY_VERIFY(state_->global().getServiceRoutes().contains("s1"));
        // The same call now stops: with the tunnel in the table under s1 the press is read as a
        // disconnect, and the id sent is that of the listed route, 31.
        QCOMPARE(await(services.connectOrDisconnect(services.accesses.front())).kind, RouteOutcome::Kind::sent);
        QVERIFY(service_->bodiesOf("do_route_stop").front()["routeId"] == 31);
    }

    void aPressOnACardInFlightActsOnce() {
        const Json wiki = FakeService::access("s1", "Wiki", true);
        const Json git = FakeService::access("s2", "Git", true);
        service_->answer("get_user_services_accesses", {{"list", Json::array({wiki, git})}});
        boot();
        auto& services = state_->services();
        await(services.fetchData());
        service_->answer("do_route_start", {{"routeId", 41}});
        service_->clearLog();

        // Left in flight to look at the card before the answer. Presses are tracked by access id,
        // so s1 is busy while s2 stays idle and could be pressed.
        auto first = services.connectOrDisconnect(services.accesses.front());
        QVERIFY(services.isBusy("s1"));
        QCOMPARE(services.tunnelStatus("s1"), UserRouteStatus::PENDING_START);
        // Only this card waits.
        QVERIFY(!services.isBusy("s2"));
        QCOMPARE(services.tunnelStatus("s2"), UserRouteStatus::ROUTE_INACTIVE);
        QCOMPARE(await(services.connectOrDisconnect(services.accesses.front())).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(await(std::move(first)).kind, RouteOutcome::Kind::sent);
        // Sent and answered, but no event has put the tunnel into the table yet, so a press is
        // still ignored; the single start counted next confirms it.
        QCOMPARE(await(services.connectOrDisconnect(services.accesses.front())).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(service_->count("do_route_start"), 1);
        QCOMPARE(services.tunnelStatus("s1"), UserRouteStatus::PENDING_START);

        service_->answer("get_route", {{"route", FakeService::route(41, "ROUTE_ACTIVE", false, wiki)}});
        service_->sendEvent(FakeService::routeEvent(41, "ROUTE_ACTIVE"));
        QTRY_VERIFY(!services.isBusy("s1"));
        QCOMPARE(services.tunnelStatus("s1"), UserRouteStatus::ROUTE_ACTIVE);

        auto stop = services.connectOrDisconnect(services.accesses.front());
        QCOMPARE(services.tunnelStatus("s1"), UserRouteStatus::PENDING_STOP);
        QCOMPARE(await(services.connectOrDisconnect(services.accesses.front())).kind, RouteOutcome::Kind::ignored);
        QCOMPARE(await(std::move(stop)).kind, RouteOutcome::Kind::sent);
        QCOMPARE(service_->count("do_route_stop"), 1);
        service_->answer("get_route", {{"route", nullptr}});
        service_->sendEvent(FakeService::routeEvent(41, "ROUTE_INACTIVE"));
        QTRY_VERIFY(!services.isBusy("s1"));
        QCOMPARE(services.tunnelStatus("s1"), UserRouteStatus::ROUTE_INACTIVE);
    }

    // The outcome's kind depends on who refused. An error of the network layer is a refusal with
    // its own reason, any other is an unknown error that still carries the text received.
    void refusedTunnelStart_data() {
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("data");
        QTest::addColumn<RouteOutcome::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("network layer") << "sdk" << R"({"code":2,"message":"Tunnel refused"})"
                                       << RouteOutcome::Kind::refused << "Tunnel refused";
        // Not the network layer's answer: the user can only try again.
        QTest::newRow("platform") << "platform" << R"({"platform_code":"ERR_NETWORK","message":"x"})"
                                  << RouteOutcome::Kind::unknownError << "x";
    }
    void refusedTunnelStart() {
        QFETCH(QString, errorClass);
        QFETCH(QString, data);
        QFETCH(RouteOutcome::Kind, kind);
        QFETCH(QString, message);
        boot();
        service_->fail("do_route_start", errorClass.toStdString(), Json::parse(data.toStdString()));
        const RouteOutcome outcome = await(state_->services().connectOrDisconnect(
            QuarnelTenantAccess::fromJson(FakeService::access("s2", "Git", true))));
        QCOMPARE(outcome.kind, kind);
        // Checks that the text is contained rather than equal, which allows an outcome to put its
        // own words around the message received.
        QVERIFY2(outcome.message.contains(message), qPrintable(outcome.message));
        QVERIFY(!state_->services().isBusy("s2"));
        QCOMPARE(state_->services().tunnelStatus("s2"), UserRouteStatus::ROUTE_INACTIVE);
    }

    // A failed load leaves the list not ready, says why, and loads on a second try.
    void failedAccessListLoad_data() {
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::newRow("account platform") << "platform" << R"({"platform_code":"ERR_NETWORK","message":""})"
                                          << "Network error, please check your internet connection." << "";
        // The second record's "active" is a number: the log names that record and what is wrong.
        QTest::newRow("malformed record") << "" << ""
                                          << "Unknown error, please try again."
                                          << R"(service access 2 of 2 (_id "s2"): "active" must be a boolean, got integer)";
    }
    void failedAccessListLoad() {
        QFETCH(QString, errorClass);
        QFETCH(QString, data);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        boot();
        if (errorClass.isEmpty()) {
            // Builds a list whose first record is valid and whose second is not. One bad record
            // fails the whole load, so no partial list is shown as ready.
            Json bad = FakeService::access("s2", "Git", true);
            bad["status"]["active"] = 1;
            service_->answer("get_user_services_accesses",
                             {{"list", Json::array({FakeService::access("s1", "Wiki", true), bad})}});
        } else {
            service_->fail("get_user_services_accesses", errorClass.toStdString(), Json::parse(data.toStdString()));
        }
        auto& services = state_->services();
        // Starts after the boot so that only the load's own log lines are caught. text() below
        // gives standard output back before the checks, so their failure messages remain visible.
        CapturedLog log;
        await(services.fetchData());
        const QString written = log.text();
        QVERIFY(!services.isReady);
        QCOMPARE(services.loadError.value_or("<none>"), shown);
        QVERIFY2(written.contains("Cannot load service accesses"), qPrintable(written));
        QVERIFY2(written.contains(logged), qPrintable(written));

        service_->answer("get_user_services_accesses", {{"list", Json::array({FakeService::access("s1", "Wiki", true)})}});
        QSignalSpy notified(&services, &VeiledServiceProvider::changed);
        // Not awaited yet, so the checks see the moment between the start of the second attempt
        // and its answer: the old error is gone and the view has been told.
        auto again = services.fetchData();
        // The error goes as soon as the new attempt starts.
        QVERIFY(!services.loadError);
        QVERIFY(notified.count() >= 1);
        await(std::move(again));
        QVERIFY(services.isReady);
        QVERIFY(!services.loadError);
        QCOMPARE(services.accesses.size(), 1);
    }

    // The close: a start already sent gets its answer, then every route is
    // stopped (the new one included), then the link ends.
    void closeWaitsForAStartInFlightThenStopsEveryRoute() {
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        auto started = std::make_shared<std::atomic<bool>>(false);
        // Holds the answer for 300 ms and raises the flag just before giving it. The route list
        // handler reports route 5 only once the flag is up, so a close that asks too early would
        // find nothing to stop, and the call list would lack do_route_stop.
        service_->on("do_route_start", [started](const Json&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            *started = true;
            return FakeService::Answer{{{"routeId", 5}}, {}, {}};
        });
        service_->on("get_all_routes", [started](const Json&) {
            Json routes = Json::array();
            if (*started) routes.push_back(FakeService::route(5, "PENDING_START", true));
            return FakeService::Answer{{{"routes", routes}}, {}, {}};
        });
        service_->clearLog();
        auto connect = state_->access().connectOrDisconnect();
        // Waits until the start has reached the service; with the flag still down, the close that
        // follows begins with that start unanswered.
        QTRY_COMPARE(service_->count("do_route_start"), 1);
        QVERIFY(!*started);
        const CloseOutcome outcome = await(state_->application().close());
        QCOMPARE(outcome, CloseOutcome::routesStopped);
        // The comparison covers the whole list in order. The route table is read after the start,
        // which shows that the close waited, and the stop for route 5 comes last.
        const std::vector<std::string> expected{"do_set_connection_settings", "do_route_start", "get_all_routes",
                                                "do_route_stop"};
        QCOMPARE(service_->procedures(), expected);
        QCOMPARE(service_->bodiesOf("do_route_stop").front().value("routeId", 0), 5);
        QVERIFY(!state_->client().channelMethod());  // the link ended after
        // Asked again (a --quit after the signal): the same outcome, nothing sent.
        QCOMPARE(await(state_->application().close()), CloseOutcome::routesStopped);
        QCOMPARE(service_->procedures().size(), expected.size());
        // Lets the pressing task end within the test, before cleanup() takes the state apart.
        await(std::move(connect));
    }

    // Once the close began, no start goes out from anywhere, also when the
    // press was before it and its connection settings still on their way.
    void noStartOnceTheCloseBegan() {
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        // Delays the settings by 200 ms so that the close begins between the two calls of one
        // press. The press has to look again after the settings are answered and give up its
        // start.
        service_->on("do_set_connection_settings", [](const Json&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return FakeService::Answer{};
        });
        service_->clearLog();
        auto& access = state_->access();
        auto connect = access.connectOrDisconnect();
        QVERIFY(access.isBusy());
        auto close = state_->application().close();
        // The flag is up as soon as close() returns its task. A start pressed from here on,
        // privacy route or tunnel, already sees it.
        QVERIFY(state_->application().closing());
        const QuarnelTenantAccess tunnel = QuarnelTenantAccess::fromJson(FakeService::access("s1", "Wiki", true));
        await(state_->services().connectOrDisconnect(tunnel));
        QVERIFY(!state_->services().isBusy(tunnel.id));
        await(std::move(connect));
        QVERIFY(!access.isBusy());
        QCOMPARE(access.status(), UserRouteStatus::ROUTE_INACTIVE);
        await(access.connectOrDisconnect());
        QCOMPARE(await(std::move(close)), CloseOutcome::routesStopped);
        QCOMPARE(service_->count("do_route_start"), 0);
        // The close reads the route table once even though nothing was started, as the service may
        // run routes this client has not heard of.
        QCOMPARE(service_->count("get_all_routes"), 1);
    }

    void closeWithoutTheServiceCannotSayTheRoutesStopped() {
        service_.reset();
        boot();
        QCOMPARE(scheduler_.pending.size(), size_t(1));  // the boot's retry
        // Without a link the routes cannot be listed or stopped, so the outcome says there was no
        // service and does not claim that they stopped.
        QCOMPARE(await(state_->application().close()), CloseOutcome::noService);
        // The retry went with the close: due now, it boots nothing.
        QVERIFY(!state_->application().rebootPending());
        // The manual scheduler still holds the callback of the retry. Running it must find the
        // reboot withdrawn: a boot against nothing would fail and schedule another entry.
        scheduler_.fireAll();
        QVERIFY(scheduler_.pending.empty());
    }

    // Connecting at start decides from the routes the service already runs:
    // it waits for the table, and a failed load is tried again.
    void connectAtStartWaitsForTheRouteTable_data() {
        // If every load fails the client does not know whether a route is live, and then it starts
        // none.
        QTest::addColumn<int>("failedLoads");
        QTest::addColumn<bool>("routeLive");
        QTest::addColumn<bool>("starts");
        QTest::newRow("loaded, route live") << 0 << true << false;
        QTest::newRow("loaded, none") << 0 << false << true;
        QTest::newRow("first load failed, route live") << 1 << true << false;
        QTest::newRow("first load failed, none") << 1 << false << true;
        QTest::newRow("every load failed") << GlobalProvider::kTableLoadAttempts << false << false;
    }
    void connectAtStartWaitsForTheRouteTable() {
        QFETCH(int, failedLoads);
        QFETCH(bool, routeLive);
        QFETCH(bool, starts);
        QuarnelPreferences::setConnectAtStart(true);
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        service_->answer("do_route_start", {{"routeId", 3}});
        auto loads = std::make_shared<std::atomic<int>>(0);
        service_->on("get_all_routes", [loads, failedLoads, routeLive](const Json&) {
            // The old counter value is compared, so exactly the first failedLoads calls fail. With
            // 1, call 0 fails and call 1 answers.
            if ((*loads)++ < failedLoads)
                return FakeService::Answer{{{"platform_code", "ERR_NETWORK"}, {"message", ""}}, "platform", {}};
            Json routes = Json::array();
            if (routeLive) routes.push_back(FakeService::route(9, "ROUTE_ACTIVE", true));
            return FakeService::Answer{{{"routes", routes}}, {}, {}};
        });
        // Created and watched before the boot, since the decision can be made during it and its
        // signal would otherwise be missed.
        ConnectAtStart connectAtStart(*state_);
        QSignalSpy finished(&connectAtStart, &ConnectAtStart::finished);
        boot();
        // The decision may come within the boot already.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // Put back before the checks, because a failing check leaves the function and the stored
        // preference would then make later tests connect by themselves.
        QuarnelPreferences::setConnectAtStart(false);
        QCOMPARE(finished.first().first().toBool(), starts);
        QCOMPARE(service_->count("do_route_start"), starts ? 1 : 0);
        // One load more than failed, up to the limit: no failure gives 1 load, and when all
        // attempts fail the count stops at kTableLoadAttempts.
        QCOMPARE(loads->load(), std::min(failedLoads + 1, GlobalProvider::kTableLoadAttempts));
    }

    // ---- signing in and out ----

    // Each step of signing in ends in one outcome; the card only shows it.
    void signInOutcomes_data() {
        QTest::addColumn<QString>("login");      // the login's answer: ok, mfa, or an error code
        QTest::addColumn<QString>("mfa");        // the code's answer, when asked: ok or an error code
        // Outcome kinds are stored as int so they can sit in a test table; -1 stands in rows where
        // no second step takes place.
        QTest::addColumn<int>("loginKind");
        QTest::addColumn<int>("mfaKind");
        QTest::addColumn<QString>("error");      // the last step's platform code
        using K = SignInOutcome::Kind;
        QTest::newRow("password") << "ok" << "" << int(K::signedIn) << -1 << "";
        QTest::newRow("wrong password") << "ERR_USER_EMAIL_PASSWORD_INCORRECT" << "" << int(K::refused) << -1
                                        << "ERR_USER_EMAIL_PASSWORD_INCORRECT";
        QTest::newRow("second factor") << "mfa" << "ok" << int(K::secondFactor) << int(K::signedIn) << "";
        QTest::newRow("wrong code") << "mfa" << "ERR_MFA_INVALID" << int(K::secondFactor) << int(K::refused)
                                    << "ERR_MFA_INVALID";
        QTest::newRow("expired code") << "mfa" << "ERR_MFA_EXPIRED" << int(K::secondFactor) << int(K::refused)
                                      << "ERR_MFA_EXPIRED";
    }
    void signInOutcomes() {
        QFETCH(QString, login);
        QFETCH(QString, mfa);
        QFETCH(int, loginKind);
        QFETCH(int, mfaKind);
        QFETCH(QString, error);
        boot();
        QCOMPARE(state_->router().route, AppRoute::signin);
        const Json signedIn = {{"value", "marker"}, {"mfaId", nullptr}, {"mfaTypes", Json::array()}};
        // Turns a word of the table into a scripted answer for either step: ok gives a finished
        // sign-in, mfa an answer with an id but no value, and anything else a platform failure
        // with that code.
        const auto answerFor = [&](const QString& what, const std::string& procedure) {
            if (what == "ok") service_->answer(procedure, signedIn);
            else if (what == "mfa")
                service_->answer(procedure, {{"value", nullptr}, {"mfaId", "m-1"}, {"mfaTypes", Json::array({"totp"})}});
            else service_->fail(procedure, "platform", {{"platform_code", what.toStdString()}, {"message", ""}});
        };
        answerFor(login, "do_platform_user_login");
        if (!mfa.isEmpty()) answerFor(mfa, "do_platform_user_response_mfa");
        // Signed in once the login (or the code) is taken.
        service_->answer("get_platform_user_info", FakeService::user("Ada"));

        auto& auth = state_->auth();
        SignInOutcome outcome = await(auth.signIn("ada@example.org", "secret"));
        QCOMPARE(int(outcome.kind), loginKind);
        if (!mfa.isEmpty()) {
            // A pending second factor must not move the user on: the screen changes only when the
            // code is accepted. The id from the first answer, m-1, has to come back with the code.
            QCOMPARE(state_->router().route, AppRoute::signin);
            outcome = await(auth.answerSecondFactor(" 123456 "));
            QCOMPARE(int(outcome.kind), mfaKind);
            const Json body = service_->bodiesOf("do_platform_user_response_mfa").front();
            QVERIFY(body["mfaId"] == "m-1");
        }
        // Judges the last step taken, as outcome was replaced if a code was asked for. Screen and
        // status both follow from it.
        const bool done = outcome.kind == SignInOutcome::Kind::signedIn;
        QCOMPARE(state_->router().route, done ? AppRoute::veiledAccess : AppRoute::signin);
        QCOMPARE(auth.status, done ? AuthStatus::loggedIn : AuthStatus::loggedOut);
        if (!error.isEmpty()) {
            QCOMPARE(QString::fromLatin1(toWire(outcome.error)), error);
            QVERIFY(!outcome.message.isEmpty());
        }
    }

    // Single sign-on polls until the browser finished; a cancel (or a newer
    // attempt) ends the polling without a word.
    void singleSignOnPollsUntilDoneOrCancelled_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("done after three polls") << false;
        QTest::newRow("cancelled while waiting") << true;
    }
    void singleSignOnPollsUntilDoneOrCancelled() {
        QFETCH(bool, cancel);
        // The delay is shared by the process, hence the reset after the task has ended and before
        // the checks, which may leave the function early.
        AuthProvider::setSsoPollDelay(std::chrono::milliseconds(20));
        boot();
        service_->answer("do_platform_user_sso_login",
                         {{"ssoSessionId", "s-1"}, {"type", "oidc"}, {"redirectUri", "https://idp.example/a"}});
        auto polls = std::make_shared<std::atomic<int>>(0);
        service_->on("do_platform_user_sso_get_token", [polls, cancel](const Json&) {
            // An empty answer means the browser is not finished. Without a cancel the first two
            // polls are empty and the third brings the result; with one, no poll ever succeeds, so
            // only the cancel can end the task.
            if (cancel || ++*polls < 3) return FakeService::Answer{};
            return FakeService::Answer{{{"value", "marker"}, {"mfaId", nullptr}, {"mfaTypes", Json::array()}}, {}, {}};
        });
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        auto& auth = state_->auth();
        QStringList opened;
        auto task = auth.signInWithSSO("ada@example.org", [&opened](const QString& url) { opened << url; });
        if (cancel) {
            // Two polls prove that the loop is repeating before it is cancelled.
            QTRY_VERIFY(service_->count("do_platform_user_sso_get_token") >= 2);
            auth.cancelSingleSignOn();
        }
        const SignInOutcome outcome = await(std::move(task));
        AuthProvider::setSsoPollDelay(AuthProvider::kDefaultSsoPollDelay);
        QCOMPARE(opened, QStringList{"https://idp.example/a"});
        QVERIFY(service_->bodiesOf("do_platform_user_sso_get_token").front()["sessionID"] == "s-1");
        if (cancel) {
            QCOMPARE(outcome.kind, SignInOutcome::Kind::cancelled);
            const int sent = service_->count("do_platform_user_sso_get_token");
            // 100 ms would hold about five polls at the 20 ms delay, so an unchanged count shows
            // that polling really ended along with the task.
            QTest::qWait(100);
            QCOMPARE(service_->count("do_platform_user_sso_get_token"), sent);
            QCOMPARE(state_->router().route, AppRoute::signin);
        } else {
            QCOMPARE(outcome.kind, SignInOutcome::Kind::signedIn);
            QCOMPARE(service_->count("do_platform_user_sso_get_token"), 3);
            QCOMPARE(state_->router().route, AppRoute::veiledAccess);
        }
    }

    // Sign-out stops every route first; when that fails nothing else happens.
    void signOutStopsTheRoutesFirst_data() {
        QTest::addColumn<bool>("stopFails");
        QTest::newRow("stopped") << false;
        QTest::newRow("stop refused") << true;
    }
    void signOutStopsTheRoutesFirst() {
        QFETCH(bool, stopFails);
        service_->answer("get_platform_user_info", FakeService::user("Ada"));
        boot();
        QCOMPARE(state_->router().route, AppRoute::veiledAccess);
        service_->answer("get_all_routes", {{"routes", Json::array({FakeService::route(4, "ROUTE_ACTIVE", true)})}});
        // The stop is refused with the route still running. Logging out then would leave a route
        // up without a session, so the logout count has to stay 0 and user and screen have to
        // remain.
        if (stopFails) service_->fail("do_route_stop", "sdk", {{"code", 5}, {"message", "Busy"}});
        service_->clearLog();
        const std::optional<QString> failure = await(state_->auth().signOut());
        QTRY_COMPARE(service_->count("do_platform_user_logout"), stopFails ? 0 : 1);
        QCOMPARE(failure.has_value(), stopFails);
        const std::vector<std::string> sent = service_->procedures();
        QCOMPARE(sent.at(0), std::string("get_all_routes"));
        QCOMPARE(sent.at(1), std::string("do_route_stop"));
        QCOMPARE(state_->router().route, stopFails ? AppRoute::veiledAccess : AppRoute::signin);
        QCOMPARE(state_->auth().status, stopFails ? AuthStatus::loggedIn : AuthStatus::loggedOut);
    }

    // The settings and the logs dialogs read through the state; a failure
    // leaves them with nothing to show rather than an exception.
    void settingsAndLogReadThroughTheState() {
        boot();
        auto& global = state_->global();
        service_->answer("get_sdk_config", {{"logLevel", "Debug"}, {"sdkNodePort", 4443}});
        service_->answer("get_log", {{"content", "line one"}, {"platform", "linux"}});
        const std::optional<SDKConfig> config = await(global.readServiceConfig());
        QVERIFY(config);
        QCOMPARE(config->logLevel, SDKLogLevel::Debug);
        const std::optional<ServiceLog> log = await(global.fetchServiceLog());
        QVERIFY(log);
        QCOMPARE(log->content, QStringLiteral("line one"));
        // The same two reads now fail on the service side. An empty optional is the whole report,
        // so a caller checks for it and needs no exception handling.
        service_->fail("get_sdk_config", "sdk", {{"code", 1}, {"message", "no"}});
        service_->fail("get_log", "sdk", {{"code", 1}, {"message", "no"}});
        QVERIFY(!await(global.readServiceConfig()));
        QVERIFY(!await(global.fetchServiceLog()));
    }

    // Destroying the state ends every task waiting in it there and then,
    // while what the task resumes into still exists: none is left to resume
    // later into a freed object.
    void destroyingTheStateEndsEveryWaitInIt_data() {
        QTest::addColumn<QString>("wait");
        QTest::newRow("route table, its call unanswered") << "table call";
        QTest::newRow("route table, asleep before another try") << "table retry";
        QTest::newRow("single sign-on, asleep between two polls") << "sso poll";
        QTest::newRow("close, waiting for a start's answer") << "close";
    }
    void destroyingTheStateEndsEveryWaitInIt() {
        QFETCH(QString, wait);
        // Counts finished waits. It is shared because the wrapping tasks hold it in their own
        // frames, independently of this function's locals.
        auto ended = std::make_shared<int>(0);
        std::vector<QCoro::Task<void>> waiting;
        // Wraps a task in another that counts its end, by result or by exception. The inner lambda
        // captures nothing and takes task and counter as parameters: a coroutine frame keeps its
        // parameters, but captures would be lost with the temporary lambda.
        const auto watch = [&waiting, ended](auto task) {
            waiting.push_back([](auto inner, std::shared_ptr<int> count) -> QCoro::Task<void> {
                try {
                    co_await std::move(inner);
                } catch (...) {
                }
                ++*count;
            }(std::move(task), ended));
        };

        // Each branch brings the state into one kind of wait and confirms through the service's
        // call count that it has got there. The branches differ in what is awaited: an unanswered
        // call, a sleep, or another task.
        if (wait == "table call") {
            service_->silence("get_all_routes");
            boot();
            QTRY_COMPARE(service_->count("get_all_routes"), 1);
            watch(state_->global().routeTableReady());
        } else if (wait == "table retry") {
            service_->fail("get_all_routes", "platform", {{"platform_code", "ERR_NETWORK"}, {"message", ""}});
            boot();
            QTRY_COMPARE(service_->count("get_all_routes"), 1);
            watch(state_->global().routeTableReady());
        } else if (wait == "sso poll") {
            boot();
            // With a minute between polls the sleep cannot run out during the test, so only the
            // destruction can end it.
            AuthProvider::setSsoPollDelay(std::chrono::minutes(1));
            service_->answer("do_platform_user_sso_login",
                             {{"ssoSessionId", "s-1"}, {"type", "oidc"}, {"redirectUri", "https://idp.example/a"}});
            service_->on("do_platform_user_sso_get_token", [](const Json&) { return FakeService::Answer{}; });
            watch(state_->auth().signInWithSSO("ada@example.org", [](const QString&) {}));
            QTRY_COMPARE(service_->count("do_platform_user_sso_get_token"), 1);
        } else {
            service_->answer("get_platform_user_info", FakeService::user("Ada"));
            boot();
            service_->silence("do_route_start");
            watch(state_->access().connectOrDisconnect());
            QTRY_COMPARE(service_->count("do_route_start"), 1);
            // Here two tasks are watched, the press and the close that waits for its answer. Both
            // have to end, so the expected count is 2 and not 1.
            watch(state_->application().close());
        }
        QTest::qWait(50);  // settled into the wait
        // Guards the test itself: a task that had already finished would make the count at the end
        // prove nothing.
        QCOMPARE(*ended, 0);

        state_.reset();
        AuthProvider::setSsoPollDelay(AuthProvider::kDefaultSsoPollDelay);
        // Compared without running the event loop after the reset, so a wait that would merely be
        // ended later does not pass.
        QCOMPARE(*ended, int(waiting.size()));
    }

    // Last: a shutdown is for the rest of the process.
    void shutdownDropsThePendingRebootAndSchedulesNoOther() {
        service_.reset();
        boot();  // nothing listens: a retry is scheduled
        QCOMPARE(scheduler_.pending.size(), size_t(1));
        state_->application().shutDown();
        QVERIFY(!state_->application().rebootPending());
        // The callback is still in the list and runs, but after shutDown() it must neither boot
        // nor add a new entry.
        scheduler_.fireAll();  // the dropped retry does not boot
        QCOMPARE(scheduler_.pending.size(), size_t(0));
        // In a running application this call schedules a reboot, as the lost link test shows.
        // After the shutdown it must not, or the process would start booting again while it is
        // ending.
        state_->application().setAppCrash();  // the link going down on the way out
        QVERIFY(scheduler_.pending.empty());
    }
};

QUARNEL_TEST_GUI_MAIN(TestState)
#include "test_state.moc"
