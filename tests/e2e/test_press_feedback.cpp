// A press of Connect or Disconnect against a slow service, on the real window
// with its tray: both show the press before the service answers, and however
// often or wherever the user presses meanwhile, one request goes out.
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "client/rpc_client.h"
#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_button.h"
#include "ui/window/main_app.h"
#include "ui/window/quarnel_tray.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using quarnel::test::SimProcess;

class PressFeedbackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    std::unique_ptr<SimProcess> sim_;
    QPointer<MyApp> window_;
    QPointer<QuarnelTray> tray_;

    UserRouteStatus status() const { return state_->access().status(); }
    QNButton* connectButton() const { return window_->findChild<QNButton*>(QStringLiteral("connectButton")); }
    QString statusText() const {
        auto* label = window_->findChild<QLabel*>(QStringLiteral("statusText"));
        return label ? label->text() : QString();
    }
    // The same press wherever it comes from: the window's button, clicked.
    void press() {
        QNButton* button = connectButton();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

private Q_SLOTS:
    void initTestCase() {
        test::startWindowTest();
        sim_ = std::make_unique<SimProcess>();
        QVERIFY2(sim_->start({"--signed-in", "alice@quarnel.example", "--route-active-ms", "700"}),
                 qPrintable(sim_->startError()));
        state_ = test::makeWindowState();
        window_ = new MyApp(*state_);
        window_->desktop()->setExitFunction([](int) {});
        tray_ = new QuarnelTray(*state_, window_, false, window_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QTRY_COMPARE_WITH_TIMEOUT(state_->router().route, AppRoute::veiledAccess, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(connectButton(), 10000);
        QVERIFY(sim_->command(QStringLiteral("latency 800")).startsWith(QLatin1String("OK")));
    }
    void cleanupTestCase() {
        delete window_;
        state_.reset();
        if (sim_) sim_->stop();
    }

    void windowAndTrayAgreeAndActOnce() {
        QCOMPARE(status(), UserRouteStatus::ROUTE_INACTIVE);
        qsizetype from = sim_->lineCount();
        press();
        // Before any answer: the button is busy, the screen and the tray say so.
        QVERIFY(connectButton()->isLoading());
        QCOMPARE(statusText(), QStringLiteral("Status: Connecting..."));
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Connecting..."));
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Connecting..."));
        // The tray's entry (which would stop a starting route) and a second
        // click meanwhile do nothing.
        tray_->connectOrDisconnect();
        press();
        QTRY_COMPARE_WITH_TIMEOUT(status(), UserRouteStatus::ROUTE_ACTIVE, 10000);
        QTRY_VERIFY(!connectButton()->isLoading());
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 1);
        // A stop would begin by listing the routes.
        QCOMPARE(sim_->count(QStringLiteral("REQ get_all_routes"), from), 0);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_stop"), from), 0);

        // Disconnect from the tray: the window shows it at once and its button waits.
        from = sim_->lineCount();
        tray_->connectAction()->trigger();
        QVERIFY(connectButton()->isLoading());
        QCOMPARE(statusText(), QStringLiteral("Status: Disconnecting..."));
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Disconnecting..."));
        QVERIFY(!tray_->connectAction()->isEnabled());
        press();
        QTRY_COMPARE_WITH_TIMEOUT(status(), UserRouteStatus::ROUTE_INACTIVE, 10000);
        QTRY_VERIFY(!connectButton()->isLoading());
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_stop"), from), 1);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 0);
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Connect"));
        QVERIFY(tray_->connectAction()->isEnabled());
    }
};

static int runPressFeedbackTest(int argc, char** argv) {
    QApplication app(argc, argv);
    PressFeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}
QUARNEL_TEST_RUN(runPressFeedbackTest)
#include "test_press_feedback.moc"
