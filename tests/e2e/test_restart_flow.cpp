// A service restart that the user asks for in the settings, end to end with
// the real window and quarneld-sim: the question warns that connections will
// close, Confirm is busy from the press on, the wait reads "Restarting the
// service..." (never the lost-connection text), and the window comes back on
// the screen the user was on. A drop nobody asked for is still a lost link.
// With QUARNEL_TEST_OUTPUT set, the wait is saved there as PNGs.
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/window/main_app.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using quarnel::test::SimProcess;

// Drives one window, one app state and one simulator process through the settings' restart path,
// then through a plain link drop for contrast. The cases run in the order they are declared and
// share what they leave behind: the first cancels the question, the second ends on the services
// screen, and the third starts by requiring that screen. Evidence comes from two sides: what the
// loading screen shows, partly sampled by a timer, and the request lines the simulator logs from a
// remembered position on. The checks inside the helpers return only from the helper, so callers
// test the result again.
class RestartFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    std::unique_ptr<SimProcess> sim;
    // Owned by hand. It is built on a reference to the app state, so it has to be deleted before
    // that state is.
    MyApp* window = nullptr;

    MainApp* app() { return window->mainApp(); }
    AppRoute route() { return state_->router().route; }
    void chooseMenu(QNTopbarItem item) {
        QNTopbar* bar = app()->topbar();
        QTest::mouseClick(bar->accountButton(), Qt::LeftButton);
        // The menu may not exist right after the click, so its entry is only touched once this
        // wait has seen it.
        QTRY_VERIFY(bar->menu());
        QTest::mouseClick(bar->menu()->entry(item), Qt::LeftButton);
        QApplication::setActiveWindow(window);
    }
    // Settings, "Change port", another port: the restart question.
    void askRestart(RestartQuestion** question) {
        *question = nullptr;
        chooseMenu(QNTopbarItem::settings);
        SettingsContent* content = nullptr;
        // The assignment sits inside the condition so that each retry looks the widget up again.
        // Being found is not enough: the port button is pressed only once the content reports
        // itself loaded.
        QTRY_VERIFY_WITH_TIMEOUT((content = window->findChild<SettingsContent*>()) && content->isLoaded(), 5000);
        QTest::mouseClick(content->changePortButton(), Qt::LeftButton);
        auto* ports = qobject_cast<SelectDialog*>(topmostDialog(app()));
        QVERIFY(ports);
        // Picks a row that is not the current one, since the question is about a changed port:
        // with row 1 current it takes row 2, with row 0 or 3 current it takes row 1.
        QTest::mouseClick(ports->row(ports->currentIndex() == 1 ? 2 : 1), Qt::LeftButton);
        // If the question never appears this leaves the caller's pointer null, which is why each
        // caller verifies it before use.
        QTRY_VERIFY((*question = topmostDialog(app()) ? topmostDialog(app())->findChild<RestartQuestion*>() : nullptr));
    }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        window->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        test::startWindowTest();
        // Reports success without opening anything, so no browser starts during the run.
        setScreenUrlOpener([](const QString&) { return true; });
        sim = std::make_unique<SimProcess>();
        // Long enough to look at the wait in both languages and sizes; several
        // boot attempts fail meanwhile.
        QVERIFY2(sim->start({"--signed-in", "alice@quarnel.example", "--restart-ms", "2500"}, false),
                 qPrintable(sim->startError()));
        state_ = test::makeWindowState();
        window = new MyApp(*state_);
        // Replaces the exit action with nothing, so that a request to quit cannot end the test
        // process.
        window->desktop()->setExitFunction([](int) {});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 8000);
        QTRY_VERIFY(app()->topbar() && app()->topbar()->accountButton());
    }

    // Also runs when the setup failed early, hence the check for a simulator that was never made.
    void cleanupTestCase() {
        if (sim) sim->stop();
        delete window;
        state_.reset();
    }

    void noConnectionsNoWarning() {
        RestartQuestion* question = nullptr;
        askRestart(&question);
        QVERIFY(question);
        QVERIFY(!question->warnsOfClosedConnections());
        QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
        // Cancel answers the question only; this clears whatever is still open beneath it, so the
        // next case starts on a bare window.
        closeAllDialogs(app());
    }

    void restartFromTheServicesScreenComesBackThere() {
        QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Services")), Qt::LeftButton);
        QTRY_COMPARE(route(), AppRoute::veiledServices);
        QWidget* tunnelCard = nullptr;
        // The card appears only after the service list has arrived, so the lookup is repeated for
        // up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT((tunnelCard = window->findChild<QWidget*>("serviceCard_d5ea4e40ddbfc76e763c5050")),
                                 5000);
        QTest::mouseClick(tunnelCard->findChild<QNButton*>("connectButton"), Qt::LeftButton);
        // The connection has to be known to the app state before the question is asked, or the
        // warning checked below would have no ground.
        QTRY_VERIFY_WITH_TIMEOUT(state_->global().hasActiveConnections(), 5000);

        RestartQuestion* question = nullptr;
        askRestart(&question);
        QVERIFY(question);
        QVERIFY(question->warnsOfClosedConnections());
        QCOMPARE(question->findChild<QLabel*>("restartClosesConnections")->text(),
                 t().settings.active_connections_will_be_closed);
        shot(QStringLiteral("restart_question_with_connections"));

        // Every state the wait shows, sampled until the window is back.
        QStringList errorsSeen;
        QStringList waitsSeen;
        // It fires whenever the test waits in the event loop, so it also catches texts that show
        // only briefly between two checks. Declared after both lists, it is destroyed before them
        // on an early return.
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (auto* loading = window->findChild<LoadingScreen*>(); loading && loading->isVisible()) {
                if (!loading->errorText().isEmpty()) errorsSeen << loading->errorText();
                if (!loading->waitText().isEmpty()) waitsSeen << loading->waitText();
            }
        });
        sampler.start(10);

        // Taken before the press, so that the counts below cover this restart and nothing earlier.
        const qsizetype from = sim->lineCount();
        QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
        // No event loop turn lies between the press and this check, so the click handler itself
        // must set the busy state.
        QVERIFY(question->confirmButton()->isLoading());
        QVERIFY(!question->cancelButton()->isEnabled());
        // Pressing the busy button twice more must send nothing; the two counts of exactly one
        // below prove it.
        QTest::mouseDClick(question->confirmButton(), Qt::LeftButton);
        QVERIFY(sim->waitForLine(QStringLiteral("RESTARTING"), from));
        QCOMPARE(sim->count(QStringLiteral("REQ do_set_sdk_config"), from), 1);
        QCOMPARE(sim->count(QStringLiteral("REQ do_restart_service"), from), 1);

        auto* loading = window->findChild<LoadingScreen*>();
        QTRY_VERIFY((loading = window->findChild<LoadingScreen*>()) && loading->isVisible());
        // Both the question and the settings dialog under it must be gone once the wait is on
        // screen.
        QCOMPARE(openDialogCount(app()), 0);
        QTRY_COMPARE(loading->waitText(), t().status.restarting_the_service);
        // Four passes of at least 60 ms each, about a quarter of a second plus drawing, which has
        // to fit into the 2500 ms the service stays away.
        for (const AppLocale locale : {AppLocale::en, AppLocale::de}) {
            LocaleSettings::instance().setLocale(locale);
            for (const QSize size : {QSize(600, 720), QSize(420, 560)}) {
                window->resize(size);
                QTest::qWait(60);
                // The expected text is looked up again after each language change, so the screen
                // must translate itself while it is showing.
                QCOMPARE(loading->waitText(), t().status.restarting_the_service);
                shot(QStringLiteral("restarting_%1_%2x%3")
                         .arg(locale == AppLocale::de ? "de" : "en")
                         .arg(window->width())
                         .arg(window->height()));
            }
        }
        // Language and size are put back because the next case uses the same window.
        LocaleSettings::instance().setLocale(AppLocale::en);
        window->resize(MyApp::kWidth, MyApp::kHeight);

        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledServices, 10000);
        sampler.stop();
        QVERIFY2(errorsSeen.isEmpty(), qPrintable(errorsSeen.join(" / ")));
        // Without at least one sampled wait text, the empty error list above would prove nothing.
        QVERIFY(!waitsSeen.isEmpty());
        QVERIFY(!state_->global().isServiceRestarting());
        QTRY_COMPARE(app()->sidebar()->selected().label, QStringLiteral("Services"));
        // The restarted service holds no tunnels.
        QVERIFY(!state_->global().hasActiveConnections());
    }

    void aDropNobodyAskedForIsALostLink() {
        QTRY_COMPARE(route(), AppRoute::veiledServices);
        QCOMPARE(sim->command(QStringLiteral("drop")).left(2), QStringLiteral("OK"));
        auto* loading = window->findChild<LoadingScreen*>();
        QTRY_VERIFY((loading = window->findChild<LoadingScreen*>()) && loading->isVisible());
        // Compared without a retry: the reason has to be there as soon as the screen is visible,
        // not a moment later.
        QCOMPARE(loading->errorText(),
                 t().error.error_message(t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p));
        QVERIFY(loading->waitText().isEmpty());
        // An ordinary reboot opens the privacy screen.
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 10000);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(RestartFlowTest)
#include "test_restart_flow.moc"
