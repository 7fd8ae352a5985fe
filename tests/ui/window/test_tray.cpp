// The tray: its rules on plain values, its icon's pixels, and its menu driven
// on the real window against quarneld-sim. Offscreen there is no system tray,
// so the tests build the tray themselves ("a desktop with a tray" or not) and
// trigger its menu's actions directly. Pictures go to $QUARNEL_TEST_OUTPUT.
#include "support/await_task.h"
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
#include "ui/components/qn_colors.h"
#include "ui/components/qn_theme.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/screens/veiled_access/veiled_access_page.h"
#include "ui/window/app_start.h"
#include "ui/window/main_app.h"
#include "ui/window/quarnel_tray.h"
#include "ui/window/tray_icon.h"
#include "ui/window/tray_rules.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using namespace std::chrono_literals;
using quarnel::test::awaitTask;
using quarnel::test::SimProcess;

// A data column stores its values by meta type, so the project's types used as columns below are
// declared here. The macro has to stand at global scope, outside the anonymous namespace that
// follows.
Q_DECLARE_METATYPE(TrayFacts)
Q_DECLARE_METATYPE(TrayIconState)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Does nothing when the variable is unset, so pictures are an extra of a run and no test depends
// on them.
void saveShot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    // Layout and polish requests wait in the event queue; delivering them first puts the widget's
    // final look into the picture.
    QCoreApplication::sendPostedEvents();
    widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Fixes everything but the route's status: privacy screen, no boot error, logged in. Rows that
// need another screen or an error take this value and change the one field.
TrayFacts signedIn(UserRouteStatus status) {
    return {.route = AppRoute::veiledAccess, .preBootError = {}, .auth = AuthStatus::loggedIn, .status = status};
}

}  // namespace

// Tests the tray in two layers. The first tests call the rule functions and the icon painter with
// plain values and need no window. The later ones build a fresh state, window and tray through
// createWindow() or openWindow(), trigger the tray's actions, and check the outcome both in the
// state and in the simulator's log of requests. One simulator serves the whole run while window,
// tray and state are replaced, so a test notes lineCount() before it acts and searches the log
// from there.
class TestTray : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    // Started once in initTestCase(). Its log keeps the lines of earlier tests, so a search
    // without a starting line could find an old request.
    std::unique_ptr<SimProcess> sim_;
    // A QPointer because a closing window deletes itself: the pointer then turns null, which is
    // what closeWindow() waits for.
    QPointer<MyApp> window_;
    // Never deleted by this class. As a QPointer it reads null once the tray object is gone.
    QPointer<QuarnelTray> tray_;
    // Codes handed to the window's exit function, which records them here instead of ending the
    // test process. An orderly quit leaves exactly one 0.
    QList<int> exitCodes_;

    // Both helpers read through state_, so they may be called only between createWindow() and
    // closeWindow().
    UserRouteStatus status() const { return state_->access().status(); }
    AppRoute route() const { return state_->router().route; }

    // A fresh window and tray, booted against the simulator as at a real
    // start (the state objects reset as by a reboot).
    bool openWindow(bool systemTray) {
        createWindow(systemTray);
        window_->show();
        // Fails if the window is not exposed or the boot does not end in time. Callers wrap the
        // call in QVERIFY so that the test stops there.
        return QTest::qWaitForWindowExposed(window_) && booted();
    }
    // Booted means that the route has left the loading screen, whichever screen it went to. A test
    // that needs the privacy screen compares route() as well.
    bool booted() {
        return QTest::qWaitFor([this] { return route() != AppRoute::loading; }, 10000);
    }
    // Builds everything but shows nothing, so the tests of showAtStart() can watch whether and
    // when the window appears. The flag decides whether the tray believes in a system tray,
    // whatever the platform really offers.
    void createWindow(bool systemTray) {
        closeWindow();
        // The state comes before the window, which is built on a reference to it; closeWindow()
        // takes them down in the opposite order.
        state_ = test::makeWindowState();
        window_ = new MyApp(*state_);
        // Set before anything can close the window, since a finished close sequence calls this
        // function.
        window_->desktop()->setExitFunction([this](int code) { exitCodes_ << code; });
        tray_ = new QuarnelTray(*state_, window_, systemTray, window_);
    }
    // Also works when there is no window, as on the first createWindow(): deleting a null pointer
    // and resetting an empty one do nothing.
    void closeWindow() {
        // A closing window deletes itself once its close has ended; the
        // state it shows goes after it.
        if (window_ && window_->desktop()->isClosing())
            QVERIFY2(QTest::qWaitFor([this] { return !window_; }, 15000), "the closing window did not end");
        // Ends a window that was never asked to close. One that has already deleted itself left a
        // null pointer, and this line then has no effect.
        delete window_;
        window_ = nullptr;
        state_.reset();
        exitCodes_.clear();
    }
    // Starts a privacy route through the tray's entry and waits until it is up.
    bool connectThroughTray() {
        // A route stopped by the previous window may still be on its way out.
        if (!QTest::qWaitFor([this] { return status() == UserRouteStatus::ROUTE_INACTIVE; }, 5000)) return false;
        // Noted before the trigger, so that a start request from an earlier test cannot satisfy
        // the wait below.
        const qsizetype from = sim_->lineCount();
        tray_->connectAction()->trigger();
        // Two separate proofs: the request in the log shows that the tray's entry reached the
        // service, and the status shows that the service's answer came back to the state.
        return sim_->waitForLine(QStringLiteral("REQ do_route_start"), from) &&
               QTest::qWaitFor([this] { return status() == UserRouteStatus::ROUTE_ACTIVE; }, 5000);
    }
    // The preferences are static and outlive each window, so a value set by one test is still
    // there for the next.
    void setPreferences(bool keepInTray, bool autoReconnect, bool killSwitch) {
        QuarnelPreferences::setKeepRunningInTray(keepInTray);
        QuarnelPreferences::setAutoReconnect(autoReconnect);
        QuarnelPreferences::setKillSwitch(killSwitch);
    }

private Q_SLOTS:
    // The simulator starts with a user signed in, which is why a freshly booted window ends on the
    // privacy screen and not on sign-in. The tests below rely on that.
    void initTestCase() {
        test::startWindowTest();
        sim_ = std::make_unique<SimProcess>();
        // Reconnecting lasts long enough to be seen.
        QVERIFY2(sim_->start({"--signed-in", "alice@quarnel.example", "--reconnect-ms", "1500"}),
                 qPrintable(sim_->startError()));
    }
    // QTest calls this before every test function and every data row. Start minimised and the
    // language are not covered here; a test that changes one of them has to put it back itself.
    void init() { setPreferences(false, false, false); }
    void cleanupTestCase() {
        // The window goes first, while its service still answers; otherwise it would react to a
        // lost link during the teardown.
        closeWindow();
        if (sim_) sim_->stop();
    }

    // ---- rules ----

    void menuFollowsTheState_data() {
        // The rows also fix which fact wins. A boot error or the loading screen comes before the
        // sign-in state, and the sign-in state comes before the route's status. The status alone
        // decides only for a signed-in user on a booted screen.
        QTest::addColumn<TrayFacts>("facts");
        QTest::addColumn<TrayIconState>("icon");
        // QTest's own stream operator turns a plain literal in a row into a QString, so the
        // literals below fit these text columns.
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("connectLabel");
        QTest::addColumn<bool>("connectEnabled");
        using S = UserRouteStatus;
        using I = TrayIconState;
        // Default-made facts have to mean "still booting"; the table of commands further down
        // counts on the same.
        QTest::newRow("booting") << TrayFacts{} << I::disconnected << "Loading..." << "Connect" << false;
        QTest::newRow("service unreachable")
            << TrayFacts{.route = AppRoute::loading, .preBootError = QuarnelApplication::cannotConnectText()}
            << I::disconnected << "Error: Cannot connect to quarneld service" << "Connect" << false;
        // The link was lost while connected: the table still lists the route.
        TrayFacts lost = signedIn(S::ROUTE_ACTIVE);
        // Example of the precedence: the status is still ROUTE_ACTIVE, yet the loading route with
        // an error text gives the disconnected icon, the error as status line and a disabled
        // Connect.
        lost.route = AppRoute::loading;
        lost.preBootError = t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p;
        QTest::newRow("link lost while connected")
            << lost << I::disconnected << "Error: Lost connection to quarneld service (maybe it crashed)." << "Connect"
            << false;
        QTest::newRow("signed out")
            << TrayFacts{.route = AppRoute::signin, .preBootError = {}, .auth = AuthStatus::loggedOut} << I::disconnected
            << "Sign in to connect" << "Connect" << false;
        QTest::newRow("must upgrade")
            << TrayFacts{.route = AppRoute::signin, .preBootError = {}, .auth = AuthStatus::mustUpgrade} << I::disconnected
            << "New version available" << "Connect" << false;
        // Being logged in is not enough. While the route is still the loading screen the line
        // stays "Loading..." and Connect stays disabled.
        QTest::newRow("signed in, not booted to a screen yet")
            << TrayFacts{.route = AppRoute::loading, .preBootError = {}, .auth = AuthStatus::loggedIn} << I::disconnected << "Loading..."
            << "Connect" << false;
        QTest::newRow("disconnected") << signedIn(S::ROUTE_INACTIVE) << I::disconnected << "Status: Disconnected"
                                      << "Connect" << true;
        // The entry stays enabled during the start, because a disconnect is accepted in that
        // state; commandsFromAnotherStart_data() has the matching row.
        QTest::newRow("connecting") << signedIn(S::PENDING_START) << I::connecting << "Status: Connecting..."
                                    << "Connecting..." << true;
        QTest::newRow("connected") << signedIn(S::ROUTE_ACTIVE) << I::connected << "Status: Connected"
                                   << "Disconnect" << true;
        // Shares the connecting icon, but here the entry is disabled: a route on its way down
        // accepts neither a connect nor another disconnect.
        QTest::newRow("disconnecting") << signedIn(S::PENDING_STOP) << I::connecting << "Status: Disconnecting..."
                                       << "Disconnecting..." << false;
        QTest::newRow("reconnecting") << signedIn(S::RECONNECTING) << I::connecting << "Status: Reconnecting..."
                                      << "Disconnect" << true;
        // The texts equal those of plain reconnecting. Only the icon tells the user that the kill
        // switch is holding the traffic.
        QTest::newRow("kill switch holding") << signedIn(S::RECONNECTING_WITH_KILLSW) << I::killSwitchHolding
                                             << "Status: Reconnecting..." << "Disconnect" << true;
        // The screen changes nothing here: a connected route gives the same menu on the services
        // screen as on the privacy screen.
        TrayFacts services = signedIn(S::ROUTE_ACTIVE);
        services.route = AppRoute::veiledServices;
        QTest::newRow("on the services screen") << services << I::connected << "Status: Connected" << "Disconnect"
                                                << true;
    }
    void menuFollowsTheState() {
        QFETCH(TrayFacts, facts);
        QFETCH(TrayIconState, icon);
        QFETCH(QString, statusLine);
        QFETCH(QString, connectLabel);
        QFETCH(bool, connectEnabled);
        const TrayMenuView view = trayMenuView(facts);
        QCOMPARE(view.icon, icon);
        QCOMPARE(view.statusLine, statusLine);
        // The tooltip is the product name, a line break and the same status line as in the menu,
        // so the two cannot differ.
        QCOMPARE(view.toolTip, QStringLiteral("Quarnel Orlix\n") + statusLine);
        QCOMPARE(view.connectLabel, connectLabel);
        QCOMPARE(view.connectEnabled, connectEnabled);
        // Not columns, because both labels are the same in every row.
        QCOMPARE(view.showLabel, QStringLiteral("Show window"));
        QCOMPARE(view.quitLabel, QStringLiteral("Quit"));
    }

    void commandsFromAnotherStart_data() {
        // The command travels as an int, since InstanceCommand is not among the meta types
        // declared above; the test casts it back.
        QTest::addColumn<int>("command");
        QTest::addColumn<TrayFacts>("facts");
        // Rows spell out std::optional<QString> because a bare literal would be stored as a
        // QString and not match this column's type.
        QTest::addColumn<std::optional<QString>>("refusal");
        using S = UserRouteStatus;
        // An empty optional means that the command is accepted; a text is the reason for turning
        // it down.
        const auto none = std::optional<QString>();
        const int show = int(InstanceCommand::show), quit = int(InstanceCommand::quit),
                  connect = int(InstanceCommand::connect), disconnect = int(InstanceCommand::disconnect);
        const TrayFacts signedOut{.route = AppRoute::signin, .preBootError = {}, .auth = AuthStatus::loggedOut};
        // Show and quit are accepted even before the boot has ended, whereas connect has to wait
        // for a signed-in user.
        QTest::newRow("show while booting") << show << TrayFacts{} << none;
        QTest::newRow("quit while booting") << quit << TrayFacts{} << none;
        QTest::newRow("quit while connected") << quit << signedIn(S::ROUTE_ACTIVE) << none;
        QTest::newRow("connect while booting")
            << connect << TrayFacts{} << std::optional<QString>("not connected to the service yet; try again shortly");
        // Only the presence of an error text matters, hence the arbitrary "x". With an empty one,
        // as in the row above, the answer is "try again shortly" instead.
        QTest::newRow("connect without service")
            << connect << TrayFacts{.preBootError = QStringLiteral("x")}
            << std::optional<QString>("no connection to the service");
        QTest::newRow("connect signed out") << connect << signedOut << std::optional<QString>("signed out; sign in first");
        QTest::newRow("disconnect signed out")
            << disconnect << signedOut << std::optional<QString>("signed out; sign in first");
        QTest::newRow("connect when disconnected") << connect << signedIn(S::ROUTE_INACTIVE) << none;
        QTest::newRow("connect when connected")
            << connect << signedIn(S::ROUTE_ACTIVE) << std::optional<QString>("already connected");
        QTest::newRow("connect when connecting")
            << connect << signedIn(S::PENDING_START) << std::optional<QString>("already connecting");
        // Reconnecting counts as connected for a connect command, so a second start is refused;
        // the same goes for the kill switch variant used here.
        QTest::newRow("connect when reconnecting")
            << connect << signedIn(S::RECONNECTING_WITH_KILLSW)
            << std::optional<QString>("already connected (reconnecting)");
        QTest::newRow("connect when disconnecting")
            << connect << signedIn(S::PENDING_STOP)
            << std::optional<QString>("still disconnecting; try again when it has stopped");
        QTest::newRow("disconnect when disconnected")
            << disconnect << signedIn(S::ROUTE_INACTIVE) << std::optional<QString>("not connected");
        QTest::newRow("disconnect when disconnecting")
            << disconnect << signedIn(S::PENDING_STOP) << std::optional<QString>("already disconnecting");
        // A start under way can be called off, so disconnect is refused only when the route is
        // inactive or already stopping.
        QTest::newRow("disconnect when connecting") << disconnect << signedIn(S::PENDING_START) << none;
        QTest::newRow("disconnect when connected") << disconnect << signedIn(S::ROUTE_ACTIVE) << none;
        QTest::newRow("disconnect when reconnecting") << disconnect << signedIn(S::RECONNECTING) << none;
    }
    void commandsFromAnotherStart() {
        QFETCH(int, command);
        QFETCH(TrayFacts, facts);
        QFETCH(std::optional<QString>, refusal);
        QCOMPARE(instanceCommandRefusal(InstanceCommand(command), facts), refusal);
    }

    // Each state has its own picture: the brand's mark on an ink disc, its
    // ring in the status colour, at every panel size and at twice the pixels.
    void iconShowsTheStateInTheKitColours_data() {
        QTest::addColumn<TrayIconState>("state");
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        // Expected colours come from the light palette whatever scheme the window uses. Connecting
        // and connected share the accent colour, so those two must differ in shape.
        const QColor grey = paletteColor(QNColorRole::statusInactive, QNScheme::light);
        const QColor cyan = paletteColor(QNColorRole::accent, QNScheme::light);
        const QColor red = paletteColor(QNColorRole::error, QNScheme::light);
        // Three sizes, two ratios and four states make 24 rows.
        for (int size : {16, 24, 48})
            for (qreal ratio : {1.0, 2.0}) {
                const auto row = [&](const char* name, TrayIconState state, const QColor& ring) {
                    // The formatted name keeps the rows apart, for example "connected 24@2x", so a
                    // single failing case can be run by its name.
                    QTest::addRow("%s %d@%gx", name, size, ratio) << state << ring << size << ratio;
                };
                row("disconnected", TrayIconState::disconnected, grey);
                row("connecting", TrayIconState::connecting, cyan);
                row("connected", TrayIconState::connected, cyan);
                row("kill switch", TrayIconState::killSwitchHolding, red);
            }
    }
    void iconShowsTheStateInTheKitColours() {
        QFETCH(TrayIconState, state);
        QFETCH(QColor, ring);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        const QPixmap pixmap = trayIconPixmap(state, size, ratio);
        // The logical size must not depend on the ratio: size 24 at ratio 2 is an image of 48 by
        // 48 pixels that still reports 24 by 24.
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(size, size));
        const QImage image = pixmap.toImage();
        // The pixel that holds a logical point.
        const auto at = [&](QPointF logical) {
            // The image is addressed in device pixels, the geometry in logical units. At ratio 2
            // the point (5.28, 19.2) becomes (10.56, 38.4) and so the pixel (10, 38).
            const QPointF p = logical * ratio;
            return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
        };
        const auto near = [](const QColor& a, const QColor& b) {
            // Sums the distances of the three channels, which leaves room for antialiased edges:
            // 20 + 20 + 19 = 59 still counts as the same colour, 20 in each channel does not.
            // Alpha is ignored.
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
        };
        // The sample points are computed from the mark's geometry for this size, so they follow
        // the ring at each size instead of being fixed pixels.
        const TrayMarkGeometry g = trayMarkGeometry(size);
        // The ring's left side is drawn in the state's colour, crisp enough to read as it.
        const QColor left = at(g.centre - QPointF(g.radius, 0));
        QVERIFY2(near(left, ring), qPrintable(left.name() + QLatin1String(" for ") + ring.name()));
        // Connecting leaves the ring open at the top.
        const QColor top = at(g.centre - QPointF(0, g.radius));
        // Checks both directions: the gap must be there while connecting, and in the other three
        // states the top must show the ring's colour.
        QCOMPARE(near(top, ring), state != TrayIconState::connecting);
        // The disc is ink beside the mark; the corners are see-through.
        const QColor ink = paletteColor(QNColorRole::ink, QNScheme::light);
        // A point low on the left, inside the disc but beside the mark. For size 24 it is (5.28,
        // 19.2).
        QVERIFY(near(at(QPointF(size * 0.22, size * 0.8)), ink));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Only this state is checked for white at the centre of the mark.
        if (state == TrayIconState::killSwitchHolding) QVERIFY(near(at(g.centre), Qt::white));
        // The window's scheme does not reach the panel.
        QNTheme::instance().setChoice(QNThemeChoice::dark);
        // Compares the whole picture, pixel for pixel, with the one painted under the light
        // scheme.
        QCOMPARE(trayIconPixmap(state, size, ratio).toImage(), image);
        // The theme is a single shared object, so the choice has to be undone for the rows and
        // tests that follow.
        QNTheme::instance().setChoice(QNThemeChoice::light);
    }

    void iconHasEveryPanelSize() {
        // A size missing from this list would have to be scaled from another one, which blurs a
        // mark this small.
        const QList<QSize> sizes = trayIcon(TrayIconState::connected).availableSizes();
        for (int size : {16, 22, 24, 32, 48, 96}) QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }

    // ---- the tray on the window ----

    void menuTextsFollowTheLanguageAtOnce() {
        QVERIFY(openWindow(false));
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Disconnected"));
        // The comparisons that follow do not wait or run the event loop, so the texts have to
        // change within this very call.
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("de"));
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Getrennt"));
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Verbinden"));
        QCOMPARE(tray_->showAction()->text(), QStringLiteral("Fenster anzeigen"));
        QCOMPARE(tray_->quitAction()->text(), QStringLiteral("Beenden"));
        // Only the end is compared, because the product name stands on the tooltip's first line.
        QVERIFY(tray_->toolTip().endsWith(QStringLiteral("Status: Getrennt")));
        // The language belongs to a shared object and outlives the window; later tests compare
        // English texts.
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
        QCOMPARE(tray_->quitAction()->text(), QStringLiteral("Quit"));
    }

    // Connect and Disconnect are the privacy screen's operation; the icon,
    // the status line and the entry follow the route's events.
    void trayConnectsAndFollowsTheRoute() {
        QVERIFY(openWindow(false));
        QCOMPARE(route(), AppRoute::veiledAccess);
        QVERIFY(!tray_->statusAction()->isEnabled());  // a line, not an entry
        QVERIFY(tray_->connectAction()->isEnabled());
        QCOMPARE(tray_->iconState(), TrayIconState::disconnected);

        // The stored switches go with the start, as from the button.
        state_->access().setAutoRetry(true);
        // Needed further down as well: without the kill switch the lost route would show the plain
        // connecting icon and not the holding one.
        state_->access().setKillSwitch(true);
        const qsizetype from = sim_->lineCount();
        tray_->connectAction()->trigger();
        // The status arrives through events from the service, hence the waiting comparison. The
        // label below can then be compared directly, since icon and texts come from the same view.
        QTRY_COMPARE(tray_->iconState(), TrayIconState::connecting);
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Connecting..."));
        QTRY_COMPARE(tray_->iconState(), TrayIconState::connected);
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Connected"));
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(tray_->toolTip(), QStringLiteral("Quarnel Orlix\nStatus: Connected"));
        // Exactly one start: a second request would mean that one click was handled twice.
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 1);
        // The settings must reach the service before the start that is to use them.
        QVERIFY(sim_->indexOf(QStringLiteral("REQ do_set_connection_settings"), from) <
                sim_->indexOf(QStringLiteral("REQ do_route_start"), from));

        // popup() returns at once, so the test can go on and take the picture; exec() would block
        // here until the menu closes.
        tray_->menu()->popup(QPoint(40, 40));
        QTRY_VERIFY(tray_->menu()->isVisible());
        saveShot(tray_->menu(), QStringLiteral("tray_menu_connected"));
        tray_->menu()->hide();

        // The service loses the route; the kill switch holds the traffic.
        QVERIFY(sim_->command(QStringLiteral("lose-route")).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE(tray_->iconState(), TrayIconState::killSwitchHolding);
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Reconnecting..."));
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Disconnect"));
        // The simulator reconnects after 1500 ms, well within this limit.
        QTRY_COMPARE_WITH_TIMEOUT(tray_->iconState(), TrayIconState::connected, 5000);

        const qsizetype stop = sim_->lineCount();
        // The same action as for connecting. With the route up it has to send a stop request
        // instead of a start.
        tray_->connectAction()->trigger();
        QVERIFY(sim_->waitForLine(QStringLiteral("REQ do_route_stop"), stop));
        QTRY_COMPARE(tray_->iconState(), TrayIconState::disconnected);
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Disconnected"));
        QCOMPARE(tray_->connectAction()->text(), QStringLiteral("Connect"));
        tray_->menu()->popup(QPoint(40, 40));
        QTRY_VERIFY(tray_->menu()->isVisible());
        saveShot(tray_->menu(), QStringLiteral("tray_menu_disconnected"));
        tray_->menu()->hide();
    }

    // The same rule as the button: the same node twice sends nothing and
    // says why in the window.
    void duplicateNodesAreRefusedLikeTheButton() {
        QVERIFY(openWindow(false));
        QuarnelNodeConstraint same;
        // The same address for two roles makes the pair a duplicate, which is found before
        // anything is sent.
        same.ip = QStringLiteral("203.0.113.7");
        state_->access().setNodeConstraint(NodeRole::pu1, same);
        state_->access().setNodeConstraint(NodeRole::pu2, same);
        AlertBar* bar = DialogHost::of(window_->mainApp())->alertBar();
        const qsizetype from = sim_->lineCount();
        tray_->connectAction()->trigger();
        QTRY_COMPARE(bar->message(), QStringLiteral("Error: You have duplicated nodes"));
        // That something does not happen can only be seen after a while: a request sent by mistake
        // gets 300 ms to reach the log.
        QTest::qWait(300);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_set_connection_settings"), from), 0);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 0);
        // Clearing one of the two ends the conflict.
        state_->access().setNodeConstraint(NodeRole::pu2, {});
    }

    void showBringsTheHiddenWindowBack() {
        QVERIFY(openWindow(false));
        window_->hide();
        QVERIFY(!window_->isVisible());
        tray_->showAction()->trigger();
        // Showing takes effect within the trigger and is checked directly; leaving the minimised
        // state may be reported later by the window system, so the check below waits.
        QVERIFY(window_->isVisible());
        window_->showMinimized();
        tray_->showAction()->trigger();
        QTRY_VERIFY(!window_->isMinimized());
    }

    // Starting minimised boots with the window hidden, but only where a tray
    // can bring it back; without one the window shows as always.
    // A start asked to show the window (--show) shows it in any case.
    void startMinimisedOnlyWithATray_data() {
        QTest::addColumn<bool>("systemTray");
        QTest::addColumn<bool>("startMinimised");
        QTest::addColumn<bool>("showAsked");
        QTest::addColumn<bool>("hidden");
        // The window stays hidden only in this row: with a tray, the switch on and no request to
        // show it. Each of the other rows changes one of the three.
        QTest::newRow("tray, switch on") << true << true << false << true;
        QTest::newRow("tray, switch on, --show") << true << true << true << false;
        QTest::newRow("tray, switch off") << true << false << false << false;
        QTest::newRow("no tray, switch on") << false << true << false << false;
    }
    void startMinimisedOnlyWithATray() {
        QFETCH(bool, systemTray);
        QFETCH(bool, startMinimised);
        QFETCH(bool, showAsked);
        QFETCH(bool, hidden);
        // Stored before showAtStart(), which decides by it.
        QuarnelPreferences::setStartMinimised(startMinimised);
        createWindow(systemTray);
        // showAtStart() is handed only the window, so the tray has to be reachable from it.
        QCOMPARE(trayOf(window_), tray_.data());
        showAtStart(window_, showAsked);
        // The boot must run to its end even in the row where the window stays hidden.
        QVERIFY(booted());
        QCOMPARE(route(), AppRoute::veiledAccess);
        QCOMPARE(window_->isVisible(), !hidden);
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Status: Disconnected"));
        // Run in every row: it brings up the hidden window, and where the window is already
        // visible it must stay so.
        tray_->showAction()->trigger();
        QVERIFY(window_->isVisible());
        // init() does not reset this switch, and a later test expects its box to start unchecked.
        QuarnelPreferences::setStartMinimised(false);
    }

    // The window opens once the boot has chosen its screen: a service that
    // answers at once is never preceded by the loading screen, a slow one
    // shows it after a moment and then the screen it chose.
    void opensOnItsFirstScreen_data() {
        QTest::addColumn<int>("latencyMs");
        QTest::addColumn<bool>("loadingShown");
        QTest::newRow("quick service") << 0 << false;
        QTest::newRow("slow service") << 1000 << true;
    }
    void opensOnItsFirstScreen() {
        QFETCH(int, latencyMs);
        QFETCH(bool, loadingShown);
        const auto slow = sim_->latency(latencyMs);
        QVERIFY(slow.ok());
        createWindow(false);
        showAtStart(window_);
        // Not even the quick service gets a window in the same call; it appears only after events
        // have run.
        QVERIFY(!window_->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window_->isVisible(), 2000);
        // Two views of one fact. The route says which screen was chosen at the moment of opening,
        // and the search for the widget shows that with a quick service no loading screen was even
        // built.
        QCOMPARE(route() == AppRoute::loading, loadingShown);
        QCOMPARE(window_->findChild<LoadingScreen*>() != nullptr, loadingShown);
        QVERIFY(booted());
        QTRY_VERIFY(window_->findChild<VeiledAccessPage*>());
        // The old loading screen may still exist for a moment after the change, so both being gone
        // and being hidden are accepted.
        QVERIFY(!window_->findChild<LoadingScreen*>() || !window_->findChild<LoadingScreen*>()->isVisible());
    }

    // Closing only hides the window when a tray exists and the user asked
    // for it; otherwise the close sequence runs as always. Hiding leaves the
    // route up; the tray's Quit then runs the sequence.
    void closeHidesOnlyWithTrayAndSwitch_data() {
        QTest::addColumn<bool>("systemTray");
        QTest::addColumn<bool>("keepRunning");
        QTest::addColumn<bool>("hides");
        QTest::newRow("tray, switch on") << true << true << true;
        QTest::newRow("tray, switch off") << true << false << false;
        QTest::newRow("no tray, switch on") << false << true << false;
        QTest::newRow("no tray, switch off") << false << false << false;
    }
    void closeHidesOnlyWithTrayAndSwitch() {
        QFETCH(bool, systemTray);
        QFETCH(bool, keepRunning);
        QFETCH(bool, hides);
        QVERIFY(openWindow(systemTray));
        QCOMPARE(tray_->hasSystemTray(), systemTray);
        // Only the icon depends on a system tray. The menu and its actions exist without one,
        // which lets the other tests run with openWindow(false).
        QCOMPARE(tray_->icon() != nullptr, systemTray);
        // A running route makes the two outcomes differ visibly: hiding must leave it up, the
        // close sequence must stop it.
        QVERIFY(connectThroughTray());
        // Changed after the window was built, so the close has to read the switch at that moment
        // and not a copy from the start.
        QuarnelPreferences::setKeepRunningInTray(keepRunning);

        const qsizetype from = sim_->lineCount();
        window_->close();
        QVERIFY(!window_->isVisible());
        if (hides) {
            QTest::qWait(500);  // longer than the close sequence's wait
            QVERIFY(!window_->desktop()->isClosing());
            // The request for all routes and the link going down are marks of the close sequence.
            // Neither may show up when the window is merely hidden.
            QCOMPARE(sim_->count(QStringLiteral("REQ get_all_routes"), from), 0);
            QCOMPARE(sim_->count(QStringLiteral("LINK DOWN"), from), 0);
            QCOMPARE(status(), UserRouteStatus::ROUTE_ACTIVE);
            QVERIFY(exitCodes_.isEmpty());
            // Back from the tray, then Quit from it.
            tray_->showAction()->trigger();
            QVERIFY(window_->isVisible());
            tray_->quitAction()->trigger();
            QVERIFY(!window_->isVisible());
        }
        // Both kinds of rows meet here: in the hiding row the tray's Quit has begun the sequence,
        // in the others the close itself.
        QVERIFY(window_->desktop()->isClosing());
        QVERIFY(sim_->waitForLine(QStringLiteral("REQ do_route_stop"), from));
        QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), from));
        // The order matters because the stop request needs the link; once that is down the service
        // can no longer be asked.
        QVERIFY(sim_->indexOf(QStringLiteral("REQ do_route_stop"), from) <
                sim_->indexOf(QStringLiteral("LINK DOWN"), from));
        // Comparing the whole list also catches a second call of the exit function.
        QTRY_COMPARE_WITH_TIMEOUT(exitCodes_, QList<int>{0}, 5000);
    }

    // The three switches are stored at once; "Start minimised" is offered
    // only where a tray can bring the window back.
    void settingsOfferTheStartUpSwitches() {
        QVERIFY(openWindow(true));
        for (const bool trayAvailable : {false, true}) {
            // A static setting, made before the dialog is built so that its content finds it.
            SettingsContent::setTrayAvailable(trayAvailable);
            showSettingsDialog(*state_, window_->mainApp());
            auto* content = topmostDialog(window_->mainApp())->findChild<SettingsContent*>();
            QVERIFY(content);
            // The content fills itself after it has been built, so the boxes are examined only
            // once it reports being loaded.
            QTRY_VERIFY(content->isLoaded());
            QCOMPARE(content->startMinimisedBox()->isVisible(), trayAvailable);
            QVERIFY(content->keepRunningInTrayBox()->isVisible());
            QVERIFY(content->connectAtStartBox()->isVisible());
            if (trayAvailable) {
                for (QNCheckBox* box : {content->keepRunningInTrayBox(), content->startMinimisedBox(),
                                        content->connectAtStartBox()}) {
                    QVERIFY(!box->isChecked());
                    // Clicks near the left edge at half height, a point that stays on the box
                    // however wide or tall its text makes it.
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
                    QVERIFY(box->isChecked());
                }
                // Read back while the dialog is still open: the click alone must store the value,
                // without any confirmation.
                QVERIFY(QuarnelPreferences::getKeepRunningInTray());
                QVERIFY(QuarnelPreferences::getStartMinimised());
                QVERIFY(QuarnelPreferences::getConnectAtStart());
                // The long texts wrap inside the dialog instead of widening it.
                QCOMPARE(content->width(), SettingsContent::kWidth);
                for (QNCheckBox* box : {content->keepRunningInTrayBox(), content->connectAtStartBox()})
                    QVERIFY(box->geometry().right() < content->width());
                // The box below serves as a measure: being taller than it shows that the long text
                // has wrapped onto more lines.
                QVERIFY(content->keepRunningInTrayBox()->height() > content->launchAtStartupBox()->height());
                saveShot(topmostDialog(window_->mainApp()), QStringLiteral("settings_dialog_startup_switches"));

                // A language with longer texts: the dialog grows to show them whole.
                LocaleSettings::instance().setLocaleRaw(QStringLiteral("fr"));
                QCOMPARE(content->startMinimisedBox()->text(),
                         QStringLiteral("Démarrer réduit dans la zone de notification"));
                // Each box must get at least the height its text needs at its current width, or
                // lines would be cut off. The layout follows the new text with a delay, hence the
                // waiting check.
                for (QNCheckBox* box : {content->keepRunningInTrayBox(), content->startMinimisedBox(),
                                        content->connectAtStartBox()})
                    QTRY_VERIFY(box->height() >= box->heightForWidth(box->width()));
                saveShot(topmostDialog(window_->mainApp()), QStringLiteral("settings_dialog_startup_switches_fr"));
                LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
            }
            closeAllDialogs(window_->mainApp());
        }
        // Shown again from the store.
        QuarnelPreferences::setStartMinimised(false);
        // The store now holds on, off, on for the three switches. The uneven pattern shows that
        // each box reads its own value.
        showSettingsDialog(*state_, window_->mainApp());
        auto* content = topmostDialog(window_->mainApp())->findChild<SettingsContent*>();
        QVERIFY(content->keepRunningInTrayBox()->isChecked());
        QVERIFY(!content->startMinimisedBox()->isChecked());
        QVERIFY(content->connectAtStartBox()->isChecked());
        // The opposite direction: a click on a checked box must store "off". It also leaves this
        // switch off for the tests that follow.
        QTest::mouseClick(content->connectAtStartBox(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!QuarnelPreferences::getConnectAtStart());
        closeAllDialogs(window_->mainApp());
        QuarnelPreferences::setKeepRunningInTray(false);
        // Static like the preferences, so it is set back by hand.
        SettingsContent::setTrayAvailable(false);
    }

    // Signed out, Connect is disabled and the status line says why; the
    // operation is not reached even when asked for directly.
    void signedOutDisablesConnectWithTheReason() {
        // QTest runs the slots in the order of their declaration and this one is the last. It
        // signs out the user whom the tests above expect to find after a boot.
        QVERIFY(openWindow(false));
        QCOMPARE(route(), AppRoute::veiledAccess);
        awaitTask(window_->mainApp()->signOut());
        QTRY_COMPARE(route(), AppRoute::signin);
        QCOMPARE(tray_->statusAction()->text(), QStringLiteral("Sign in to connect"));
        QVERIFY(!tray_->connectAction()->isEnabled());
        QVERIFY(tray_->showAction()->isEnabled());
        QVERIFY(tray_->quitAction()->isEnabled());
        const qsizetype from = sim_->lineCount();
        // Called directly, because trigger() on a disabled action does nothing and would prove
        // only that the action is disabled. The operation itself has to refuse.
        tray_->connectOrDisconnect();
        QTest::qWait(300);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_set_connection_settings"), from), 0);
        QCOMPARE(sim_->count(QStringLiteral("REQ do_route_start"), from), 0);
        tray_->menu()->popup(QPoint(40, 40));
        QTRY_VERIFY(tray_->menu()->isVisible());
        saveShot(tray_->menu(), QStringLiteral("tray_menu_signed_out"));
        tray_->menu()->hide();

        // Quit works signed out too: the close sequence runs.
        const qsizetype quit = sim_->lineCount();
        tray_->quitAction()->trigger();
        // There is no route to stop here, so the query for routes, and not a stop request, marks
        // the start of the sequence.
        QVERIFY(sim_->waitForLine(QStringLiteral("REQ get_all_routes"), quit));
        QVERIFY(sim_->waitForLine(QStringLiteral("LINK DOWN"), quit));
        QTRY_COMPARE_WITH_TIMEOUT(exitCodes_, QList<int>{0}, 5000);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the code moc generates for it is included
// below, after the full definition.
QUARNEL_TEST_WIDGETS_MAIN(TestTray)
#include "test_tray.moc"
