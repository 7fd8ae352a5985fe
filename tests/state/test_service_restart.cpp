// A service restart that the user asked for, in the state objects against a
// scripted service: the link loss it causes is no crash, failed boots while
// the service comes back keep waiting, the next boot returns to the screen the
// user was on, and the restart is forgotten once refused or over.
#include "fake_service.h"
#include "state_doubles.h"
#include "support/test_main.h"

#include "client/rpc_client.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "state/app_state.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace quarnel;
using quarnel::test::FakeService;
using quarnel::test::ManualScheduler;
using quarnel::test::RecordingShell;
using Json = nlohmann::ordered_json;

namespace {

// Runs `task` to its end; true when it threw (waitFor itself does not carry
// an exception out).
bool throws(QCoro::Task<void> task) {
    bool thrown = false;
    QCoro::waitFor([](QCoro::Task<void> inner, bool* flag) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (const std::exception&) {
            *flag = true;
        }
    }(std::move(task), &thrown));
    return thrown;
}

}  // namespace

class TestServiceRestart : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    int serial_ = 0;
    std::string base_;
    std::unique_ptr<FakeService> service_;
    ManualScheduler scheduler_;
    RecordingShell shell_;

    std::unique_ptr<FakeService> makeService() {
        auto svc = std::make_unique<FakeService>(base_);
        svc->answer("get_service_info", {{"preBootError", nullptr}, {"ciCommitSHA", Config::CI_COMMIT_SHA()}});
        svc->answer("get_latest_version", {{"version", Config::version()}});
        svc->answer("get_all_routes", {{"routes", Json::array()}});
        svc->answer("get_route", {{"route", nullptr}});
        svc->answer("get_platform_user_info", FakeService::user("Ada"));
        svc->answer("get_nodes_list", {{"list", Json::array()}});
        svc->answer("get_user_services_accesses", {{"list", Json::array()}});
        svc->answer("do_set_sdk_config", Json::object());
        svc->answer("do_restart_service", Json::object());
        return svc;
    }
    void boot() {
        auto task = state_->application().boot(&shell_);
        QVERIFY(service_->serve());
        QCoro::waitFor(std::move(task));
    }
    // Boots signed in and opens the services screen.
    void bootOnServices() {
        boot();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(state_->router().route, AppRoute::veiledAccess);
        state_->router().navigateTo(AppRoute::veiledServices);
    }
    // The service answered the restart and goes away.
    void restartConfirmedAndLinkGone() {
        QVERIFY(!throws(state_->global().applyConfigAndRestart(
            SDKConfig{.logLevel = SDKLogLevel::Debug, .sdkNodePort = 3001})));
        QVERIFY(state_->global().isServiceRestarting());
        service_->peer().hangUp();
        QTRY_COMPARE(shell_.closed, 1);
        service_.reset();  // the old peer removes its socket files
    }

private Q_SLOTS:
    void initTestCase() {
        QuarnelPreferences::init();
    }

    void init() {
        base_ = (test::scratchRoot() + QString("/rs%1").arg(++serial_)).toStdString();
        qputenv("QUARNEL_RPC_PATH", QByteArray::fromStdString(base_));
        scheduler_.pending.clear();
        // Every test has its own state; scheduled reboots are kept for the test to fire.
        state_ = std::make_unique<AppState>();
        state_->application().setScheduler(scheduler_.get());
        shell_.closed = 0;
        LocaleSettings::instance().setLocale(AppLocale::en);
        service_ = makeService();
    }

    void cleanup() {
        state_.reset();
        QTest::qWait(20);  // let the old link wind down
        service_.reset();
    }

    void restartWaitsCalmlyThenReturnsToTheSameScreen() {
        bootOnServices();
        restartConfirmedAndLinkGone();
        GlobalProvider& global = state_->global();
        QVERIFY(!global.preBootError);
        QVERIFY(global.isServiceRestarting());
        QCOMPARE(state_->router().route, AppRoute::loading);

        // The service is not back yet: the attempt fails, the wait goes on.
        scheduler_.fireAll();
        QTRY_COMPARE(scheduler_.pending.size(), size_t(1));
        QVERIFY(!global.preBootError);
        QVERIFY(global.isServiceRestarting());

        service_ = makeService();
        scheduler_.fireAll();
        QVERIFY(service_->serve());
        QTRY_COMPARE(state_->router().route, AppRoute::veiledServices);
        QVERIFY(!global.isServiceRestarting());
        QVERIFY(!global.preBootError);

        // Over: the next drop is a lost link again, and its reboot opens the privacy screen.
        service_->peer().hangUp();
        QTRY_COMPARE(shell_.closed, 2);
        QCOMPARE(global.preBootError.value_or(""), t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p);
        service_.reset();
        service_ = makeService();
        scheduler_.fireAll();
        QVERIFY(service_->serve());
        QTRY_COMPARE(state_->router().route, AppRoute::veiledAccess);
    }

    void configAndRestartAreSentInOrder() {
        bootOnServices();
        QVERIFY(!throws(state_->global().applyConfigAndRestart(
            SDKConfig{.logLevel = SDKLogLevel::Debug, .sdkNodePort = 3001})));
        const auto asked = service_->procedures();
        const auto config = std::find(asked.begin(), asked.end(), "do_set_sdk_config");
        QVERIFY(config != asked.end());
        QVERIFY(std::find(config, asked.end(), "do_restart_service") != asked.end());
        const Json sent = service_->bodiesOf("do_set_sdk_config").front();
        QVERIFY2(sent == (Json{{"logLevel", "Debug"}, {"sdkNodePort", 3001}}), sent.dump().c_str());
    }

    // Refused while the link stays up: nothing restarts, and a later drop is a crash.
    void refusedRestartIsForgotten_data() {
        QTest::addColumn<QString>("refused");
        QTest::newRow("configuration") << "do_set_sdk_config";
        QTest::newRow("restart") << "do_restart_service";
    }
    void refusedRestartIsForgotten() {
        QFETCH(QString, refused);
        service_->fail(refused.toStdString(), "sdk", {{"code", 3}, {"message", "busy"}});
        bootOnServices();
        QSignalSpy changed(&state_->global(), &GlobalProvider::changed);
        QVERIFY(throws(state_->global().applyConfigAndRestart(SDKConfig{})));
        QVERIFY(!state_->global().isServiceRestarting());
        QVERIFY(changed.count() >= 2);  // the question sees it start and end
        service_->peer().hangUp();
        QTRY_COMPARE(shell_.closed, 1);
        QCOMPARE(state_->global().preBootError.value_or(""),
                 t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p);
        service_.reset();
        service_ = makeService();
        scheduler_.fireAll();
        QVERIFY(service_->serve());
        QTRY_COMPARE(state_->router().route, AppRoute::veiledAccess);
    }

    // A service that comes back signed out: the sign-in screen, the remembered screen dropped.
    void restartThatEndsTheSessionOpensSignIn() {
        bootOnServices();
        restartConfirmedAndLinkGone();
        service_ = makeService();
        service_->fail("get_platform_user_info", "platform", {{"platform_code", "ERR_AUTH_REQUIRED"}, {"message", ""}});
        scheduler_.fireAll();
        QVERIFY(service_->serve());
        QTRY_COMPARE(state_->router().route, AppRoute::signin);
        QVERIFY(!state_->global().isServiceRestarting());
        QVERIFY(!state_->router().takeReturnRoute());
    }

    // What a restart would close: routes on their way or up, not inactive ones.
    void activeConnections_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<bool>("active");
        QTest::newRow("tunnel up") << "ROUTE_ACTIVE" << false << true;
        QTest::newRow("privacy route starting") << "PENDING_START" << true << true;
        QTest::newRow("privacy route reconnecting") << "RECONNECTING" << true << true;
        QTest::newRow("inactive tunnel still listed") << "ROUTE_INACTIVE" << false << false;
    }
    void activeConnections() {
        QFETCH(QString, status);
        QFETCH(bool, privacy);
        QFETCH(bool, active);
        boot();
        QVERIFY(!state_->global().hasActiveConnections());
        const Json service = privacy ? Json(nullptr) : FakeService::access("s1", "Wiki", true);
        service_->answer("get_route", {{"route", FakeService::route(7, status.toStdString(), privacy, service)}});
        service_->sendEvent(FakeService::routeEvent(7, status.toStdString()));
        QTRY_COMPARE(state_->global().routes().size(), size_t(1));
        QCOMPARE(state_->global().hasActiveConnections(), active);
    }
};

QUARNEL_TEST_GUI_MAIN(TestServiceRestart)
#include "test_service_restart.moc"
