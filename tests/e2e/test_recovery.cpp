// Recovery as the user sees it, with the real window and quarneld-sim: a lost
// link keeps the lost-connection text and adds a calm line that counts the
// seconds to the next try and ends when the link is back; a privacy route
// that did not survive (a restart, a lost route without auto retry) is said
// in the window's alert bar, with Connect. Reboots wait the real 5 s here.
// With QUARNEL_TEST_OUTPUT set, the screens are saved there as PNGs.
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/app_state.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/veiled_access_provider.h"
#include "state/view_hooks.h"
#include "ui/components/qn_button.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/screens/veiled_access/veiled_access_page.h"
#include "ui/window/main_app.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace quarnel;
using quarnel::test::SimProcess;

Q_DECLARE_METATYPE(UserRouteStatus)

class RecoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;
    std::unique_ptr<SimProcess> sim;
    MyApp* window = nullptr;

    AppRoute route() { return state_->router().route; }
    UserRouteStatus tableStatus() { return state_->access().routeStatus(); }
    AlertBar* bar() { return DialogHost::of(window)->alertBar(); }
    LoadingScreen* loading() {
        auto* screen = window->findChild<LoadingScreen*>();
        return screen && screen->isVisible() ? screen : nullptr;
    }
    QNButton* connectButton() {
        auto* page = window->findChild<VeiledAccessPage*>();
        return page && page->isVisible() ? page->findChild<QNButton*>(QStringLiteral("connectButton")) : nullptr;
    }
    // The seconds of "... Next try in N s.", or -1.
    static int secondsIn(const QString& line) {
        static const QRegularExpression pattern(QStringLiteral("Next try in (\\d+) s\\.$"));
        const auto match = pattern.match(line);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // The index of the simulator's first event line from `from` on ending in `status`, or -1.
    qsizetype eventAfter(qsizetype from, const QString& status) {
        const QStringList all = sim->allLines();
        for (qsizetype i = std::max<qsizetype>(from, 0); i < all.size(); ++i)
            if (all[i].startsWith(QStringLiteral("EVENT ")) && all[i].endsWith(QLatin1Char(' ') + status)) return i;
        return -1;
    }
    static QString lostText() {
        return t().error.error_message(t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p);
    }
    static QStringList lossTexts() {
        const auto& va = t().veiled_access;
        return {va.the_service_restarted_and_closed_your_veiled_access_conn,
                va.the_link_to_the_service_was_lost_and_your_veiled_access,
                va.your_veiled_access_connection_was_lost_and_has_closed};
    }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QTest::qWait(150);  // what was just shown is laid out and drawn
        QDir().mkpath(dir);
        window->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
    }
    // On the privacy screen with the route up and no alert showing.
    void connected() {
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 15000);
        bar()->dismiss();
        if (tableStatus() == UserRouteStatus::ROUTE_ACTIVE) return;
        QTRY_VERIFY_WITH_TIMEOUT(connectButton() && connectButton()->isEnabled(), 8000);
        QTest::mouseClick(connectButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tableStatus(), UserRouteStatus::ROUTE_ACTIVE, 8000);
    }
    // No loss is said now or a little later.
    void noLossSaid() {
        QTest::qWait(400);
        QVERIFY2(!bar()->isShowing() || !lossTexts().contains(bar()->message()), qPrintable(bar()->message()));
        QVERIFY(state_->access().routeLoss() == RouteLoss::none);
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        test::startWindowTest();
        setScreenUrlOpener([](const QString&) { return true; });
        sim = std::make_unique<SimProcess>();
        QVERIFY2(sim->start({"--signed-in", "alice@quarnel.example"}), qPrintable(sim->startError()));
        state_ = test::makeWindowState();
        // The real delay: the line counts it down.
        state_->application().setScheduler(defaultScheduler(&state_->application()));
        window = new MyApp(*state_);
        window->desktop()->setExitFunction([](int) {});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 8000);
    }

    void cleanupTestCase() {
        if (sim) sim->stop();
        delete window;
        state_.reset();
    }

    void lostLinkCountsDownToTheNextTry_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<UserRouteStatus>("routeAfter");
        QTest::addColumn<QString>("alert");
        // A dropped link leaves the service's route up: nothing to say after.
        QTest::newRow("drop") << QStringLiteral("drop") << UserRouteStatus::ROUTE_ACTIVE << QString();
        // A restarted service starts without routes.
        QTest::newRow("restart") << QStringLiteral("restart") << UserRouteStatus::ROUTE_INACTIVE
                                 << t().veiled_access.the_link_to_the_service_was_lost_and_your_veiled_access;
    }

    // The Part's lost-connection text stays; under it the seconds to the next
    // try count down, and the line ends with the screen when the link is back.
    void lostLinkCountsDownToTheNextTry() {
        QFETCH(QString, command);
        QFETCH(UserRouteStatus, routeAfter);
        QFETCH(QString, alert);
        connected();
        if (QTest::currentTestFailed()) return;
        shot(QStringLiteral("lost_link_%1_0_before").arg(command));

        QVERIFY(sim->command(command).startsWith(QStringLiteral("OK")));
        QTRY_VERIFY_WITH_TIMEOUT(loading() && loading()->errorText() == lostText(), 5000);
        const int first = secondsIn(loading()->reconnectLine());
        QVERIFY2(first == 5 || first == 4, qPrintable(loading()->reconnectLine()));
        QCOMPARE(loading()->reconnectLine(), t().status.reconnecting_by_itself_next_try_in_seconds_s(QString::number(first)));
        shot(QStringLiteral("lost_link_%1_1_countdown").arg(command));
        // A second later it reads one less, the reason unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(secondsIn(loading()->reconnectLine()), first - 1, 1500);
        QCOMPARE(loading()->errorText(), lostText());

        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 10000);
        QVERIFY(!loading());
        QVERIFY(!state_->application().nextTry());
        QTRY_COMPARE_WITH_TIMEOUT(tableStatus(), routeAfter, 5000);
        if (alert.isEmpty()) {
            noLossSaid();
            shot(QStringLiteral("lost_link_%1_2_after").arg(command));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(bar()->isShowing(), 3000);
        QCOMPARE(bar()->message(), alert);
        QCOMPARE(bar()->actionButton()->text(), t().common.connect);
        QVERIFY(!bar()->hidesItself());
        shot(QStringLiteral("lost_link_%1_2_after").arg(command));
        // Told once: the same screen does not say it again.
        QVERIFY(state_->access().routeLoss() == RouteLoss::none);
        QTest::mouseClick(bar()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tableStatus(), UserRouteStatus::ROUTE_ACTIVE, 5000);
    }

    // With the service away, each failed try is followed by a new countdown
    // under the reason, which never gives way to the spinner in between.
    void serviceAwayIsTriedAgainAndAgain() {
        connected();
        if (QTest::currentTestFailed()) return;
        QStringList lines;
        bool spinnerShown = false;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            LoadingScreen* screen = loading();
            if (!screen) return;
            if (screen->errorText().isEmpty()) spinnerShown = true;
            const QString line = screen->reconnectLine();
            if (lines.isEmpty() || lines.last() != line) lines << line;
        });
        sampler.start(20);
        sim->stop();
        const QString cannot = t().error.error_message(QuarnelApplication::cannotConnectText());
        // The first try fails: the reason becomes the cannot-connect text, counted down again.
        QTRY_VERIFY_WITH_TIMEOUT(loading() && loading()->errorText() == cannot && secondsIn(loading()->reconnectLine()) > 0,
                                 9000);
        shot(QStringLiteral("service_away_countdown"));
        // The service comes back: the next try reaches it.
        QVERIFY2(sim->start({"--signed-in", "alice@quarnel.example"}), qPrintable(sim->startError()));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 10000);
        sampler.stop();
        QVERIFY2(!spinnerShown, qPrintable(lines.join(QStringLiteral(" | "))));
        // Counted down, tried, and counted down again.
        QVERIFY2(lines.contains(t().status.reconnecting_by_itself_next_try_in_seconds_s(QStringLiteral("3"))),
                 qPrintable(lines.join(QStringLiteral(" | "))));
        const qsizetype lastOne = lines.indexOf(t().status.reconnecting_by_itself_next_try_in_seconds_s(QStringLiteral("1")));
        QVERIFY2(lastOne >= 0, qPrintable(lines.join(QStringLiteral(" | "))));
        bool countedAgain = false;
        for (qsizetype i = lastOne + 1; i < lines.size(); ++i) countedAgain = countedAgain || secondsIn(lines[i]) >= 4;
        QVERIFY2(countedAgain, qPrintable(lines.join(QStringLiteral(" | "))));
        // The stopped service took its route along.
        QTRY_COMPARE_WITH_TIMEOUT(bar()->message(), t().veiled_access.the_link_to_the_service_was_lost_and_your_veiled_access,
                                  3000);
        bar()->dismiss();
    }

    void lostRouteIsSaidInTheWindow_data() {
        QTest::addColumn<bool>("autoRetry");
        QTest::addColumn<bool>("userDisconnects");
        QTest::addColumn<UserRouteStatus>("routeAfter");
        QTest::addColumn<QString>("alert");
        QTest::newRow("lost, auto retry off") << false << false << UserRouteStatus::ROUTE_INACTIVE
                                              << t().veiled_access.your_veiled_access_connection_was_lost_and_has_closed;
        // The service brings it back: nothing was lost.
        QTest::newRow("lost, auto retry on") << true << false << UserRouteStatus::ROUTE_ACTIVE << QString();
        QTest::newRow("Disconnect pressed") << false << true << UserRouteStatus::ROUTE_INACTIVE << QString();
    }

    // A route that went down without the user asking is said in the window,
    // not only in a desktop notification that many desktops lack.
    void lostRouteIsSaidInTheWindow() {
        QFETCH(bool, autoRetry);
        QFETCH(bool, userDisconnects);
        QFETCH(UserRouteStatus, routeAfter);
        QFETCH(QString, alert);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 15000);
        if (tableStatus() != UserRouteStatus::ROUTE_INACTIVE) {
            QTest::mouseClick(connectButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(tableStatus(), UserRouteStatus::ROUTE_INACTIVE, 5000);
        }
        state_->access().setAutoRetry(autoRetry);
        const auto restore = qScopeGuard([this] { state_->access().setAutoRetry(false); });
        connected();
        if (QTest::currentTestFailed()) return;

        const qsizetype from = sim->lineCount();
        if (userDisconnects)
            QTest::mouseClick(connectButton(), Qt::LeftButton);
        else
            QVERIFY(sim->command(QStringLiteral("lose-route")).startsWith(QStringLiteral("OK")));
        if (autoRetry) {
            // Lost and brought back by the service.
            QTRY_VERIFY_WITH_TIMEOUT(eventAfter(from, QStringLiteral("RECONNECTING")) >= 0, 3000);
            QTRY_VERIFY_WITH_TIMEOUT(eventAfter(eventAfter(from, QStringLiteral("RECONNECTING")), QStringLiteral("ROUTE_ACTIVE")) >= 0, 3000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(tableStatus(), routeAfter, 5000);
        if (alert.isEmpty()) {
            noLossSaid();
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(bar()->isShowing(), 3000);
        QCOMPARE(bar()->message(), alert);
        QCOMPARE(bar()->actionButton()->text(), t().common.connect);
        shot(QStringLiteral("route_lost_alert"));
        QTest::mouseClick(bar()->okButton(), Qt::LeftButton);
        QVERIFY(!bar()->isShowing());
    }
};

QUARNEL_TEST_WIDGETS_MAIN(RecoveryTest)
#include "test_recovery.moc"
