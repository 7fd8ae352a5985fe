// The privacy access screen driven through its widgets against quarneld-sim.

#include "client/rpc_client.h"
#include "i18n/locale_settings.h"
#include "runtime/rpc_transport.h"
#include "state/app_state.h"
#include "state/global_provider.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"
#include "support/await_task.h"
#include "support/sim_session.h"
#include "page_shots.h"
#include "support/test_main.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/map/qn_map.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_elided_label.h"
#include "ui/screens/veiled_access/veil_access_advanced_customization.h"
#include "ui/screens/veiled_access/veil_access_left.h"
#include "ui/screens/veiled_access/veil_access_map.h"
#include "ui/screens/veiled_access/veiled_access_page.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace quarnel;
using quarnel::test::kAlice;
using quarnel::test::saveShot;
using quarnel::test::awaitTask;
using quarnel::test::SimProcess;

// Drives the privacy access page through its child widgets, found by object name, while a
// simulator process answers the requests behind it. Checks compare three things: what the widgets
// show, what the provider in state_ holds, and which request lines the simulator logged after a
// mark(). Tests build their own page, mostly through openPage(), but share one AppState and one
// simulator session. That is why cleanup() brings the route, auto retry and the language back
// between tests. Most steps need the event loop before their result shows, so they are polled with
// QTRY; a plain QVERIFY or QCOMPARE right after an action states that the effect is immediate.
class TestVeiledAccessPage : public QObject {
    Q_OBJECT

    // This test case's own state, made before and gone after everything below.
    std::unique_ptr<AppState> state_ = std::make_unique<AppState>();

    test::SimSession session_;
    // A reference into session_, so it has to stay declared below it: members are initialised in
    // order of declaration.
    SimProcess& sim_ = session_.sim();
    std::unique_ptr<VeiledAccessPage> page_;

    // Searches the whole widget tree of the page by object name and type. Null means that nothing
    // of that kind is built at the moment, which many tests use as "not on the screen". A hidden
    // widget is still found, so visibility needs its own check. page_ must be set.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return page_->findChild<T*>(name);
    }
    QNButton* button(const QString& name) const { return find<QNButton>(name); }
    // A missing label reads as an empty string, so a polled comparison keeps waiting for the label
    // to be built instead of dereferencing null.
    QString text(const QString& name) const {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    // The address block as read: two lines, then the country after a space.
    QString address() const {
        auto* first = find<QNElidedLabel>(QStringLiteral("addressFirstLine"));
        auto* second = find<QNElidedLabel>(QStringLiteral("addressSecondLine"));
        auto* country = find<QNElidedLabel>(QStringLiteral("addressCountry"));
        if (!first || !second || !country) return {};
        // With "Automatic" in the country label this gives "Selected target Farnode:\nIP:
        // Automatic - Country: Automatic". The line break and the space are added here, as the
        // three labels hold their parts separately.
        const QString shown = first->text() + u'\n' + second->text() + u' ' + country->text();
        // Comparing with the block's accessible name here makes each use of address() check the
        // screen reader's text too. A difference turns the result into "<mismatch>", which no
        // expected text equals.
        return shown == find(QStringLiteral("addressBlock"))->accessibleName() ? shown : QStringLiteral("<mismatch>");
    }
    AlertBar* alerts() const { return DialogHost::of(page_.get())->alertBar(); }
    // Null when no dialog is open and also when the topmost one is of another kind. It is looked
    // up at each call, because one choice can close a dialog and open the next.
    SelectDialog* dialog() const { return qobject_cast<SelectDialog*>(topmostDialog(page_.get())); }

    // A fresh screen in its own window, loaded.
    void openPage(int width = 600) {
        // The old page goes first and its delayed clean-up gets time to run. That clean-up clears
        // the provider's ready state shortly after a page is destroyed (see
        // spinnerThenDisconnectedControls()), and coming late it would hit the state that the new
        // page has just loaded.
        page_.reset();
        QTest::qWait(30);  // the old page's clean-up
        // Makes the new page load its node data from the service, so that an answer a test has set
        // in the simulator takes effect.
        state_->access().clearReadyState();
        page_ = std::make_unique<VeiledAccessPage>(*state_);
        page_->resize(width, 720);
        page_->show();
        QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
        // The connect button is built when the node data is in, so its presence is the sign of a
        // finished load. A failed load shows an error in its place and this wait runs out. A
        // failing check in a helper leaves just the helper; the calling test goes on.
        QTRY_VERIFY(button(QStringLiteral("connectButton")));
    }
    void click(QWidget* widget) {
        QVERIFY(widget);
        // The point is given because the default is the widget's centre. Near the left edge it
        // also lands on the text of a label or link that is wider than what it shows.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
    }
    // What a double click delivers: a click, then a second press as a double
    // click, then its release, with no event loop turn between them.
    static void doubleClick(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    void clickCheckBox(const QString& name) {
        auto* box = find<QCheckBox>(name);
        QVERIFY(box);
        // A check box reacts to clicks on its indicator and text, not on the whole widget, so the
        // click goes to the left end, where the indicator is drawn.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // Clicks and expects the alert `message`, with nothing else changed.
    void expectAlert(const std::function<void()>& action, const QString& message) {
        // Takes away an alert left by an earlier step, which could otherwise pass for the answer
        // to this action.
        alerts()->dismiss();
        action();
        QTRY_COMPARE(alerts()->message(), message);
        QTRY_VERIFY(alerts()->isShowing());
    }
    void chooseRow(int index) {
        QTRY_VERIFY(dialog());
        QVERIFY(dialog()->row(index));
        // A row that is not laid out yet has an empty rectangle and so no centre to click. Waiting
        // for a size keeps the click from going nowhere.
        QTRY_VERIFY(dialog()->row(index)->isVisible() && !dialog()->row(index)->rect().isEmpty());
        QTest::mouseClick(dialog()->row(index), Qt::LeftButton);
        // Waits for the clicked dialog to go. Some choices open a second dialog after a moment,
        // and a caller that then polls dialog() must not get the old one.
        QTRY_VERIFY(!dialog() || openDialogCount(page_.get()) == 0);
    }
    // Requests the simulator received from now on.
    qsizetype mark() const { return sim_.allLines().size(); }
    // Reads the simulator's log from index `from` on and strips the four characters of "REQ ".
    // With mark() at 40, the line at index 40 is the first one looked at, and "REQ do_route_start"
    // comes out as "do_route_start". The result holds whole lines without the prefix, so
    // contains() and count() on it compare complete entries, not parts of them.
    QStringList requestsSince(qsizetype from) const {
        QStringList out;
        for (const QString& line : sim_.allLines().mid(from))
            if (line.startsWith(QLatin1String("REQ "))) out << line.mid(4);
        return out;
    }
    void waitDisconnected() {
        // Gives the route 10 seconds, more than the 5 seconds QTRY allows by default, as stopping
        // takes the simulator 700 ms on top of the requests themselves.
        QTRY_COMPARE_WITH_TIMEOUT(state_->access().status(), UserRouteStatus::ROUTE_INACTIVE, 10000);
    }
    // Route events that change no route; the screen hears each of them.
    void deliverRouteEvents(int count) {
        for (int i = 0; i < count; ++i) {
            // The spy must exist before the command goes out, or a quick event could arrive
            // unheard. One spy for each event also makes the loop wait until the provider has
            // taken this event before it sends the next.
            QSignalSpy heard(&state_->access(), &VeiledAccessProvider::changed);
            // Route ids count up from 900000, and the status alternates: three events give
            // ROUTE_INACTIVE, PENDING_START, ROUTE_INACTIVE.
            const QString event = QStringLiteral(R"({"type":"UserRouteStatus","routeId":%1,"status":"%2"})")
                                      .arg(900000 + i)
                                      .arg(i % 2 ? QStringLiteral("PENDING_START") : QStringLiteral("ROUTE_INACTIVE"));
            QVERIFY(sim_.command(QStringLiteral("event ") + event).startsWith(QLatin1String("OK")));
            QTRY_VERIFY(heard.count() >= 1);
        }
    }
    // Looked up anew at each call, since a rebuild of the panel replaces the scroll area; a
    // pointer kept across a language change would be stale. Null while the controls are not built.
    QScrollBar* scrollBar() const {
        auto* area = find<QScrollArea>(QStringLiteral("controlsScroll"));
        return area ? area->verticalScrollBar() : nullptr;
    }
    // A widget has keyboard focus in Qt's sense just while its window is the active one. Tests
    // that check hasFocus() or send keys to the focused widget call this first.
    void activate() {
        page_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    }
    void openCustomization() {
        click(button(QStringLiteral("customizeNodes")));
        // The customisation area exists, hidden, as soon as the controls are built, so finding it
        // is not enough: it has to be visible too.
        QTRY_VERIFY(find(QStringLiteral("nodeCustomization")) && find(QStringLiteral("nodeCustomization"))->isVisible());
    }
    // Nothing on the screen widens it past 600 without the map.
    void checkNarrow() {
        QCOMPARE(page_->width(), 600);
        // The minimum width is checked besides the actual one. A page can still be 600 wide while
        // its contents ask for more, and the hint shows that before a layout acts on it.
        QVERIFY2(page_->minimumSizeHint().width() <= 600, qPrintable(QString::number(page_->minimumSizeHint().width())));
        QVERIFY(page_->leftPanel()->width() <= 600);
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions, so they can rely on a running
    // simulator and a signed-in account.
    void initTestCase() {
        // Slow enough to see each stage of a route.
        QVERIFY2(session_.start(*state_, {"--signed-in", kAlice, "--route-active-ms", "700", "--route-stop-ms", "700"}, false),
                 qPrintable(session_.error()));
    }
    // Runs after each test function and each data row, also after a failed one, so it makes no
    // assumption about where the test stopped. page_ may be null here, since some tests destroy
    // it.
    void cleanup() {
        if (page_) closeAllDialogs(page_.get());
        if (state_->access().status() != UserRouteStatus::ROUTE_INACTIVE) {
            awaitTask(state_->client().stopAllRoutes());
            waitDisconnected();
        }
        // Comes after the route has ended, because the switches are refused while a route runs.
        // Turning auto retry off turns the kill switch off as well, so one call resets both.
        state_->access().setAutoRetry(false);
        if (LocaleSettings::instance().currentLocale() != AppLocale::en) LocaleSettings::instance().setLocale(AppLocale::en);
    }
    void cleanupTestCase() {
        // The page goes before the client, so that no widget is left to react while the client is
        // taken down.
        page_.reset();
        state_->client().reset();
    }

    // Builds the page by hand: openPage() returns when loading is over, and the spinner would be
    // gone by then.
    void spinnerThenDisconnectedControls() {
        state_->access().clearReadyState();
        page_ = std::make_unique<VeiledAccessPage>(*state_);
        page_->resize(600, 720);
        page_->show();
        // Until the node data is in, a spinner alone.
        QVERIFY(find(QStringLiteral("loadingIcon")));
        QVERIFY(!button(QStringLiteral("connectButton")));
        QTRY_VERIFY(button(QStringLiteral("connectButton")));
        QVERIFY(!find(QStringLiteral("loadingIcon")));

        QCOMPARE(text(QStringLiteral("title")), QStringLiteral("Veiled Access"));
        QCOMPARE(text(QStringLiteral("statusText")), QStringLiteral("Status: Disconnected"));
        QCOMPARE(find<QNStatusIndicator>(QStringLiteral("statusIndicator"))->state(),
                 QNStatusIndicatorState::inactive);
        QCOMPARE(address(), QStringLiteral("Selected target Farnode:\nIP: Automatic - Country: Automatic"));
        QNButton* connect = button(QStringLiteral("connectButton"));
        QCOMPARE(connect->text(), QStringLiteral("Connect"));
        QCOMPARE(connect->type(), QNButtonType::primary);
        QVERIFY(connect->isEnabled());
        QVERIFY(button(QStringLiteral("selectTargetCountry"))->isEnabled());
        QVERIFY(button(QStringLiteral("customizeNodes"))->isVisible());
        QVERIFY(!find(QStringLiteral("nodeCustomization"))->isVisible());
        QCOMPARE(button(QStringLiteral("mapButton"))->text(), QStringLiteral("Show map"));
        // At 600 wide the map column is not built at all, so the accessor gives null rather than a
        // hidden panel.
        QVERIFY(!page_->mapPanel());
        saveShot(page_.get(), QStringLiteral("disconnected"));

        // The map button follows canToggleMap.
        state_->access().setCanToggleMap(false);
        // No polling here: the page hears of the change and hides the button before the setter
        // returns.
        QVERIFY(!button(QStringLiteral("mapButton"))->isVisible());
        state_->access().setCanToggleMap(true);
        QVERIFY(button(QStringLiteral("mapButton"))->isVisible());

        // Leaving the screen clears the loaded state shortly after.
        page_.reset();
        // Still ready right after the page is gone, then cleared once the event loop runs. The two
        // checks together pin the delay down, and openPage() waits 30 ms for the same reason.
        QVERIFY(state_->access().isReady);
        QTRY_VERIFY(!state_->access().isReady);
    }

    // The two rows sit on either side of the limit: 800 is the last width without the map and 801
    // the first with it.
    void layoutFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("map");
        QTest::newRow("800: panel alone") << 800 << false;
        QTest::newRow("801: with the map") << 801 << true;
    }
    void layoutFollowsWidth() {
        QFETCH(int, width);
        QFETCH(bool, map);
        openPage(width);
        QCOMPARE(bool(page_->mapPanel()), map);
        QNButton* mapButton = button(QStringLiteral("mapButton"));
        QCOMPARE(mapButton->text(), map ? QStringLiteral("Hide map") : QStringLiteral("Show map"));
        // The map's icon in both states, and room kept below the panel for the
        // floating button: it covers none of the panel's controls.
        QCOMPARE(mapButton->trailingIcon(), std::optional(QNIconGlyph::map));
        QVERIFY(mapButton->isVisible());
        // QRect::bottom() is the last pixel row inside the panel, so equal values would already
        // mean one shared row. Strictly less says that the two do not overlap.
        QVERIFY2(page_->leftPanel()->geometry().bottom() < mapButton->geometry().top(),
                 qPrintable(QStringLiteral("panel to %1, button from %2")
                                .arg(page_->leftPanel()->geometry().bottom())
                                .arg(mapButton->geometry().top())));
        if (map) QCOMPARE(page_->leftPanel()->width(), VeiledAccessPage::kLeftWidth - 2);
    }

    // The button changes the width of the window, 600 to 1200 and back, and the layout follows
    // from the width as in layoutFollowsWidth(). The height has to stay at 720.
    void mapButtonResizesWindow() {
        openPage(600);
        click(button(QStringLiteral("mapButton")));
        QTRY_COMPARE(page_->width(), 1200);
        QCOMPARE(page_->height(), 720);
        QTRY_VERIFY(page_->mapPanel());
        // One point per known node.
        QCOMPARE(VeilAccessMap::mapNodes(state_->access()).size(),
                 state_->access().nodes.size());
        // Keeps the comparison above from passing on nothing, as two empty lists would also be
        // equal in size.
        QVERIFY(state_->access().nodes.size() > 20);
        click(button(QStringLiteral("mapButton")));
        QTRY_COMPARE(page_->width(), 600);
        QTRY_VERIFY(!page_->mapPanel());
    }

    // Space on "Show map", then Space on "Hide map": the panel moves between
    // layouts, and focus stays on the button.
    void mapButtonByKeyboard() {
        openPage(600);
        activate();
        // A guarded pointer, because the panel moves to another layout below. If the button were
        // rebuilt on the way, the pointer would turn null and the check after the first press
        // would catch it.
        QPointer<QNButton> map = button(QStringLiteral("mapButton"));
        map->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(map->hasFocus());
        QTest::keyClick(map, Qt::Key_Space);
        QTRY_VERIFY(page_->mapPanel());
        QCOMPARE(page_->width(), 1200);
        QVERIFY(map);
        QCOMPARE(map->text(), QStringLiteral("Hide map"));
        QCOMPARE(QApplication::focusWidget(), map.data());
        // Sent to the focused widget, not to the button, as a real key press would be. Had focus
        // moved elsewhere, the map would stay open and the wait below would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!page_->mapPanel());
        QCOMPARE(page_->width(), 600);
        QCOMPARE(QApplication::focusWidget(), map.data());
    }

    void targetCountryThenConnectAndDisconnect() {
        openPage(1200);
        auto& provider = state_->access();
        const QStringList countries = provider.getCountryPool(NodeRole::far);
        // Needed for the lookup that follows: value(1) on a list that is too short gives index 0,
        // and the test would quietly go on with another country.
        QVERIFY(countries.size() > 1);
        // The picker lists them in reading order: its second row.
        const QString second = countries.value(readingOrder(countries).value(1));

        click(button(QStringLiteral("selectTargetCountry")));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->title(), QStringLiteral("Select target country"));
        QCOMPARE(dialog()->currentIndex(), -1);  // "Automatic" is not in the list
        chooseRow(1);
        QTRY_COMPARE(address(), QStringLiteral("Selected target Farnode:\nIP: Automatic - Country: ") + second);
        // Reopening preselects the chosen country.
        click(button(QStringLiteral("selectTargetCountry")));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->currentIndex(), 1);
        closeAllDialogs(page_.get());

        // Taken before the click, so that requests from loading the page and from the dialogs do
        // not count.
        const qsizetype from = mark();
        click(button(QStringLiteral("connectButton")));
        QTRY_COMPARE(text(QStringLiteral("statusText")), QStringLiteral("Status: Connecting..."));
        QCOMPARE(button(QStringLiteral("connectButton"))->text(), QStringLiteral("Connecting..."));
        QCOMPARE(button(QStringLiteral("connectButton"))->type(), QNButtonType::secondary);
        QCOMPARE(find<QNStatusIndicator>(QStringLiteral("statusIndicator"))->state(),
                 QNStatusIndicatorState::loading);
        // The screen shows the press before the start request has gone out.
        QTRY_VERIFY(requestsSince(from).contains(QStringLiteral("do_route_start")));
        saveShot(page_.get(), QStringLiteral("connecting"));

        // Locked while the route runs: no setting changes.
        QVERIFY(button(QStringLiteral("selectTargetCountry"))->isInert());
        // The check boxes still take clicks during a route, unlike the inert country button, and
        // answer with an alert. The two checks after this make sure that neither the provider nor
        // the box kept the refused change.
        expectAlert([&] { clickCheckBox(QStringLiteral("autoRetry")); }, QStringLiteral("Please firstly disconnect"));
        expectAlert([&] { clickCheckBox(QStringLiteral("killSwitch")); }, QStringLiteral("Please firstly disconnect"));
        QVERIFY(!provider.autoReconnect);
        QVERIFY(!find<QCheckBox>(QStringLiteral("autoRetry"))->isChecked());

        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("statusText")), QStringLiteral("Status: Connected"), 10000);
        QNButton* connect = button(QStringLiteral("connectButton"));
        QCOMPARE(connect->text(), QStringLiteral("Disconnect"));
        QCOMPARE(find<QNStatusIndicator>(QStringLiteral("statusIndicator"))->state(), QNStatusIndicatorState::active);
        const auto far = provider.getConnectedNodeIP(NodeRole::far);
        // The address is an optional that is empty without a route, so it is checked before it is
        // dereferenced below.
        QVERIFY(far);
        QCOMPARE(address(), QStringLiteral("Your public IP is: ") + *far + QStringLiteral("\nCountry: ") +
                                provider.getNodeByIP(*far).country);
        // The route ends in the country picked in the dialog, which shows that the choice reached
        // the service and not just the screen.
        QCOMPARE(provider.getNodeByIP(*far).country, second);

        // The map labels the route's nodes by role.
        QStringList labels;
        // Nodes with an empty label are left out, so the list holds the labels the map draws. The
        // loop below looks for the five roles without caring about their order.
        for (const MapNode& node : VeilAccessMap::mapNodes(provider))
            if (!node.label.isEmpty()) labels << node.label;
        for (const char* role : {"Pu1", "Pu2", "Slave", "Master", "Farnode"})
            QVERIFY2(labels.contains(QString::fromLatin1(role)), role);

        // The customisation panel shows what the route uses, and is inert.
        click(button(QStringLiteral("customizeNodes")));
        QTRY_VERIFY(button(QStringLiteral("nodeButton_pu1"))->isVisible());
        QNButton* pu1 = button(QStringLiteral("nodeButton_pu1"));
        // An automatic role adds the address that the route took, while a role with a choice, such
        // as the Farnode below, shows the choice first and the current address after it.
        QCOMPARE(pu1->text(), QStringLiteral("Automatic (Current: %1)").arg(*provider.getConnectedNodeIP(NodeRole::pu1)));
        QVERIFY(pu1->isInert());
        QCOMPARE(button(QStringLiteral("nodeButton_far"))->text(),
                 second + QStringLiteral(" (Current: ") + *far + u')');
        saveShot(page_.get(), QStringLiteral("connected_map"));
        click(button(QStringLiteral("hideCustomization")));
        QTRY_VERIFY(button(QStringLiteral("customizeNodes"))->isVisible());

        // Disconnecting: the button is inert until the route is gone; the
        // one route is stopped once.
        const qsizetype beforeStop = mark();
        click(button(QStringLiteral("connectButton")));
        QTRY_COMPARE(text(QStringLiteral("statusText")), QStringLiteral("Status: Disconnecting..."));
        QNButton* stopping = button(QStringLiteral("connectButton"));
        QCOMPARE(stopping->text(), QStringLiteral("Disconnecting..."));
        QVERIFY(!stopping->isEnabled());
        // A click on the disabled button. Were it taken, the log would hold a second
        // do_route_stop, and the count further down would be 2 instead of 1.
        click(stopping);
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("statusText")), QStringLiteral("Status: Disconnected"), 10000);
        // Counted after the status reads Disconnected, so that a second stop sent during the wait
        // would be in the log.
        QCOMPARE(requestsSince(beforeStop).count(QStringLiteral("do_route_stop")), 1);
        QCOMPARE(button(QStringLiteral("connectButton"))->text(), QStringLiteral("Connect"));
    }

    // Controls replaced by a rebuild wait parentless for their deletion and can
    // outlive the panel; a state change meanwhile must not reach the panel
    // that is gone (ASan reports the use after free, a plain build may crash).
    void retiredControlsOutliveThePanel() {
        openPage(600);
        auto* left = page_->findChild<VeilAccessLeft*>();
        QVERIFY(left);
        const QPointer<QScrollArea> retired = left->scrollArea();
        QVERIFY(retired);
        // From here to the signal below no event loop may run. Deferred deletion needs the loop,
        // so a wait in between would delete the old controls early and the case would no longer be
        // tested.
        left->rebuild();
        page_.reset();
        QVERIFY(retired);  // still waiting for its deletion
        Q_EMIT state_->access().changed();
        // The poll runs the event loop, which now deletes the controls; this shows that they do
        // not leak.
        QTRY_VERIFY(!retired);
    }

    void pressingConnectingStopsTheRoute() {
        openPage();
        click(button(QStringLiteral("connectButton")));
        QTRY_COMPARE(button(QStringLiteral("connectButton"))->text(), QStringLiteral("Connecting..."));
        // The press has ended once the route table holds the starting route
        // (PENDING_START for 700 ms); the button then acts again.
        QTRY_VERIFY(!button(QStringLiteral("connectButton"))->isLoading());
        // Marked after the first press has ended, so the requests that follow come from the second
        // one.
        const qsizetype from = mark();
        click(button(QStringLiteral("connectButton")));
        QTRY_VERIFY(requestsSince(from).contains(QStringLiteral("do_route_stop")));
        waitDisconnected();
    }

    // With a slow service, a press shows at once (before any answer) and a
    // double click sends one request.
    void pressAnswersAtOnceAndActsOnce_data() {
        QTest::addColumn<AppLocale>("locale");
        QTest::newRow("English") << AppLocale::en;
        QTest::newRow("German") << AppLocale::de;
    }
    void pressAnswersAtOnceAndActsOnce() {
        QFETCH(AppLocale, locale);
        LocaleSettings::instance().setLocale(locale);
        // Fetched after the locale is set, so the expected texts are in the language of the row.
        // The page is opened after that too and is built in the same language from the start.
        const auto& tr = t();
        openPage();
        // Slowed down after openPage(), so that loading keeps its normal speed and just the
        // presses meet the delay.
        const auto slow = sim_.latency(800);
        QVERIFY(slow.ok());
        auto* indicator = find<QNStatusIndicator>(QStringLiteral("statusIndicator"));
        QPointer<QNButton> connect = button(QStringLiteral("connectButton"));

        qsizetype from = mark();
        doubleClick(connect, QPoint(6, connect->height() / 2));
        // No event loop has run: this is what the frame after the press shows.
        QVERIFY(connect->isLoading());
        QVERIFY(connect->isInert());
        QCOMPARE(text(QStringLiteral("statusText")), tr.status.status_status(tr.status.connecting));
        QCOMPARE(connect->text(), tr.status.connecting);
        QCOMPARE(indicator->state(), QNStatusIndicatorState::loading);
        // The comparisons above take both sides from the same translations and would agree even on
        // a wrong text. The literal pins the English one.
        if (locale == AppLocale::en) QCOMPARE(text(QStringLiteral("statusText")), QStringLiteral("Status: Connecting..."));
        saveShot(page_.get(), QStringLiteral("busy_connecting_") + languageCode(locale));
        // A third press while the start is under way. Together with the double click it must still
        // add up to one request of each kind below.
        click(connect);
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("statusText")), tr.status.status_status(tr.status.connected), 10000);
        // The status text and the end of the busy state are waited for separately, since the
        // button may become usable a moment after the text changes. The next press needs it
        // usable.
        QTRY_VERIFY(!connect->isLoading());
        QCOMPARE(sim_.count(QStringLiteral("REQ do_route_start"), from), 1);
        QCOMPARE(sim_.count(QStringLiteral("REQ do_set_connection_settings"), from), 1);
        // The extra presses are dropped silently: they bring up no alert.
        QVERIFY(!alerts()->isShowing());

        from = mark();
        doubleClick(connect, QPoint(6, connect->height() / 2));
        QVERIFY(connect->isLoading());
        QCOMPARE(text(QStringLiteral("statusText")), tr.status.status_status(tr.status.disconnecting));
        QCOMPARE(connect->text(), tr.status.disconnecting);
        saveShot(page_.get(), QStringLiteral("busy_disconnecting_") + languageCode(locale));
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("statusText")), tr.status.status_status(tr.status.disconnected), 10000);
        QTRY_VERIFY(!connect->isLoading());
        // One press on Disconnect asks for the routes once and stops one route. A second press
        // that got through would show as a count of 2 in either line.
        QCOMPARE(sim_.count(QStringLiteral("REQ get_all_routes"), from), 1);
        QCOMPARE(sim_.count(QStringLiteral("REQ do_route_stop"), from), 1);
        QCOMPARE(connect->text(), tr.common.connect);
        QVERIFY(!connect->isInert());
        QVERIFY(!alerts()->isShowing());
    }

    void switchRules() {
        openPage();
        auto& provider = state_->access();
        QVERIFY(!provider.autoReconnect);
        // The order of steps matters here: auto retry is still off, so the kill switch is refused,
        // and the same click is accepted further down once auto retry is on.
        expectAlert([&] { clickCheckBox(QStringLiteral("killSwitch")); },
                    QStringLiteral("Kill switch requires auto reconnect to be enabled"));
        QVERIFY(!provider.killSwitch);
        QVERIFY(!find<QCheckBox>(QStringLiteral("killSwitch"))->isChecked());

        // The text beside a box works as the box.
        click(find(QStringLiteral("autoRetryText")));
        QTRY_VERIFY(find<QCheckBox>(QStringLiteral("autoRetry"))->isChecked());
        clickCheckBox(QStringLiteral("killSwitch"));
        QTRY_VERIFY(find<QCheckBox>(QStringLiteral("killSwitch"))->isChecked());
        QVERIFY(provider.autoReconnect && provider.killSwitch);

        // Auto retry off takes the kill switch with it.
        clickCheckBox(QStringLiteral("autoRetry"));
        QTRY_VERIFY(!find<QCheckBox>(QStringLiteral("autoRetry"))->isChecked());
        QVERIFY(!find<QCheckBox>(QStringLiteral("killSwitch"))->isChecked());
        QVERIFY(!provider.autoReconnect && !provider.killSwitch);
    }

    // The same rules whatever toggles a box: the state decides, the box shows
    // the state's answer, and what is taken is saved.
    void switchRulesHoldHoweverToggled_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "space", "accessible toggle", "click()", "toggle()", "setChecked()"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void switchRulesHoldHoweverToggled() {
        QFETCH(QString, way);
        openPage();
        activate();
        auto& provider = state_->access();
        auto* autoRetry = find<QCheckBox>(QStringLiteral("autoRetry"));
        auto* killSwitch = find<QCheckBox>(QStringLiteral("killSwitch"));
        QVERIFY(autoRetry && killSwitch);
        // Changes the box in the way the data row names. Mouse, space and click() act as a user
        // would, while toggle() and setChecked() set the box from code without a click. A rule
        // tied to clicks alone would miss those two.
        auto toggle = [&](QCheckBox* box) {
            if (way == QLatin1String("mouse")) {
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            } else if (way == QLatin1String("space")) {
                box->setFocus(Qt::TabFocusReason);
                QTest::keyClick(box, Qt::Key_Space);
            } else if (way == QLatin1String("accessible toggle")) {
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
                QVERIFY(iface && iface->actionInterface());
                QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
                iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } else if (way == QLatin1String("click()")) {
                box->click();
            } else if (way == QLatin1String("toggle()")) {
                box->toggle();
            } else {
                box->setChecked(!box->isChecked());
            }
        };
        // Compares the places where a switch is kept or shown: the box, the provider, the saved
        // preferences and the accessible state of the kill switch. The boxes are polled, as a
        // refused change may be undone a moment later; the rest must agree by then.
        auto shows = [&](bool retry, bool kill) {
            QTRY_COMPARE(autoRetry->isChecked(), retry);
            QTRY_COMPARE(killSwitch->isChecked(), kill);
            QCOMPARE(provider.autoReconnect, retry);
            QCOMPARE(provider.killSwitch, kill);
            QCOMPARE(QuarnelPreferences::getAutoReconnect(), retry);
            QCOMPARE(QuarnelPreferences::getKillSwitch(), kill);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(killSwitch);
            QCOMPARE(bool(iface->state().checked), kill);
        };
        shows(false, false);
        // A failed check inside a lambda returns from the lambda alone. Without this test the
        // function would go on and report further failures that follow from the first one.
        if (QTest::currentTestFailed()) return;

        // The kill switch alone is refused: the box stays clear.
        expectAlert([&] { toggle(killSwitch); }, QStringLiteral("Kill switch requires auto reconnect to be enabled"));
        // The box may already be clear when the alert shows. The pause lets a late change arrive,
        // so that shows() looks at the settled state.
        QTest::qWait(50);
        shows(false, false);
        if (QTest::currentTestFailed()) return;

        toggle(autoRetry);
        shows(true, false);
        if (QTest::currentTestFailed()) return;
        toggle(killSwitch);
        shows(true, true);
        if (QTest::currentTestFailed()) return;
        // Auto retry off takes the kill switch with it.
        toggle(autoRetry);
        shows(false, false);
        if (QTest::currentTestFailed()) return;

        // Not while a route is up: the boxes keep their state.
        toggle(autoRetry);
        shows(true, false);
        if (QTest::currentTestFailed()) return;
        click(button(QStringLiteral("connectButton")));
        // Waits for the active route, as the refusal is to be checked with a route fully up. The
        // boxes then keep auto retry on and the kill switch off, and cleanup() stops the route.
        QTRY_COMPARE_WITH_TIMEOUT(provider.status(), UserRouteStatus::ROUTE_ACTIVE, 10000);
        expectAlert([&] { toggle(autoRetry); }, QStringLiteral("Please firstly disconnect"));
        QTest::qWait(50);
        shows(true, false);
        if (QTest::currentTestFailed()) return;
    }

    void customizationChoices() {
        openPage();
        auto& provider = state_->access();
        click(button(QStringLiteral("customizeNodes")));
        QTRY_VERIFY(find<VeilAccessAdvancedCustomization>(QStringLiteral("nodeCustomization"))->isVisible());
        for (const char* role : {"pu1", "pu2", "slave", "master", "far"}) {
            QNButton* b = button(QStringLiteral("nodeButton_") + QLatin1String(role));
            // The space at the end belongs to the text: it stands before "(Current: ...)", which
            // is left out while no route runs.
            QCOMPARE(b->text(), QStringLiteral("Automatic "));
            QVERIFY(b->isEnabled());
        }
        saveShot(page_.get(), QStringLiteral("customization"));

        // Master by country: first choice, then after a moment the countries.
        click(button(QStringLiteral("nodeButton_master")));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->title(), QStringLiteral("Select Master Node"));
        QCOMPARE(dialog()->currentIndex(), -1);
        // The first dialog offers the way to choose: row 0 is automatic, row 1 leads to a list of
        // countries and row 2 to a list of addresses. The last two open a second dialog with the
        // same title.
        chooseRow(1);
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->title(), QStringLiteral("Select Master Node"));
        // The countries in reading order for the language, not the service's order.
        const QStringList countries = provider.getCountryPool(NodeRole::master);
        QVERIFY(countries.size() > 1);
        const QString country = countries.value(readingOrder(countries).value(0));
        QStringList listed;
        for (int i = 0; i < countries.size(); ++i) listed << SelectDialog::rowText(dialog()->row(i));
        QStringList expected;
        // Maps the shown order back to names. Row i of the dialog has to hold the entry whose
        // index stands at place i of readingOrder().
        for (int i : readingOrder(countries)) expected << countries.at(i);
        QCOMPARE(listed, expected);
        // If the service happened to send the countries in reading order, the comparison above
        // could not tell a sorted list from an unsorted one.
        QVERIFY(listed != countries);  // the service's order differs here
        chooseRow(0);
        QTRY_COMPARE(button(QStringLiteral("nodeButton_master"))->text(), country + u' ');

        // Pu1 and Slave by the same address: allowed here, refused on connect.
        QStringList entries;
        // Entries are built as the dialog writes them, address first and the country in brackets,
        // and are then ordered by that whole text.
        for (const QuarnelNode& node : provider.getNodePool(NodeRole::pu1))
            entries << node.address + QStringLiteral(" (") + node.country + u')';
        const QString entry = entries.value(readingOrder(entries).value(0));
        for (const char* role : {"pu1", "slave"}) {
            click(button(QStringLiteral("nodeButton_") + QLatin1String(role)));
            chooseRow(2);
            QTRY_VERIFY(dialog());
            // Checked before the choice for both roles. The test needs the same node at row 0 for
            // Pu1 and Slave, or there would be no duplicate to refuse.
            QCOMPARE(SelectDialog::rowText(dialog()->row(0)), entry);
            chooseRow(0);
            QTRY_COMPARE(button(QStringLiteral("nodeButton_") + QLatin1String(role))->text(), entry);
        }

        // Automatic again for Master.
        click(button(QStringLiteral("nodeButton_master")));
        chooseRow(0);
        QTRY_COMPARE(button(QStringLiteral("nodeButton_master"))->text(), QStringLiteral("Automatic "));

        // Hiding and showing the panel keeps the choices.
        click(button(QStringLiteral("hideCustomization")));
        QTRY_VERIFY(button(QStringLiteral("customizeNodes"))->isVisible());
        click(button(QStringLiteral("customizeNodes")));
        QTRY_VERIFY(button(QStringLiteral("nodeButton_slave"))->isVisible());
        // The address chosen for Slave is back after the panel was hidden, so the choice is kept
        // outside the widgets' visibility. The refused connect below depends on it.
        QCOMPARE(button(QStringLiteral("nodeButton_slave"))->text(), entry);

        const qsizetype from = mark();
        expectAlert([&] { click(button(QStringLiteral("connectButton"))); },
                    QStringLiteral("Error: You have duplicated nodes"));
        // Absence of a request can't be polled for, so the test waits a moment in which a late one
        // would reach the log.
        QTest::qWait(100);
        QVERIFY(!requestsSince(from).contains(QStringLiteral("do_set_connection_settings")));
        QVERIFY(!requestsSince(from).contains(QStringLiteral("do_route_start")));
        QCOMPARE(provider.status(), UserRouteStatus::ROUTE_INACTIVE);
    }

    // Route events update the screen in place: the focused control keeps
    // focus, the column keeps its scroll position, and a press that spans the
    // events still clicks.
    void routeEventsKeepFocusScrollAndPress_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("panel");
        QTest::newRow("auto retry box") << "autoRetry" << false;
        QTest::newRow("customize link") << "customizeNodes" << false;
        QTest::newRow("Farnode button, column at its end") << "nodeButton_far" << true;
        QTest::newRow("hide link, column at its end") << "hideCustomization" << true;
    }
    void routeEventsKeepFocusScrollAndPress() {
        QFETCH(QString, control);
        QFETCH(bool, panel);
        auto& provider = state_->access();
        openPage();
        activate();
        if (panel) {
            openCustomization();
            // Without a scroll range the position would be 0 before and after, and the check that
            // it is kept would prove nothing.
            QTRY_VERIFY(scrollBar()->maximum() > 0);
            scrollBar()->setValue(scrollBar()->maximum());
        }
        const int scrolled = scrollBar()->value();
        QCOMPARE(scrolled, panel ? scrollBar()->maximum() : 0);

        QPointer<QAbstractButton> target = find<QAbstractButton>(control);
        QVERIFY(target && target->isVisible());
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        const QPoint at(8, target->height() / 2);
        // Pressed but not released: the button stays down while the events arrive.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QVERIFY(target->isDown());

        deliverRouteEvents(3);
        // The guarded pointer turns null if the events made the screen build its controls again
        // instead of updating them.
        QVERIFY2(target, "the control was built anew");
        QVERIFY(target->hasFocus());
        QVERIFY(target->isDown());
        QCOMPARE(scrollBar()->value(), scrolled);

        // A click needs press and release on the same widget. A rebuilt control would get the
        // release without the press and do nothing, so the effect checked below shows that the old
        // one lived through the events.
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        if (control == QLatin1String("autoRetry")) {
            QTRY_VERIFY(provider.autoReconnect);
            QVERIFY(find<QCheckBox>(control)->isChecked());
        } else if (control == QLatin1String("customizeNodes")) {
            QTRY_VERIFY(provider.customNodes);
        } else if (control == QLatin1String("hideCustomization")) {
            QTRY_VERIFY(!provider.customNodes);
        } else {
            QTRY_VERIFY(dialog());
            QCOMPARE(dialog()->title(), QStringLiteral("Select Farnode"));
        }
    }

    // Space on Disconnect, then Space again reconnects: focus waits through
    // "Disconnecting..." and is back on the button when it can act again.
    void keyboardDisconnectThenReconnect() {
        openPage();
        activate();
        QPointer<QNButton> connect = button(QStringLiteral("connectButton"));
        connect->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(connect->hasFocus());
        // Looks up the focused widget at each press, so Space goes wherever focus really is. If
        // focus had slipped to a neighbour, that control would react and the checks would notice.
        auto space = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); };

        space();
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("statusText")), QStringLiteral("Status: Connected"), 10000);
        QCOMPARE(QApplication::focusWidget(), connect.data());

        space();
        QTRY_COMPARE(text(QStringLiteral("statusText")), QStringLiteral("Status: Disconnecting..."));
        // Qt moves focus away from a widget that gets disabled, normally on to the next one in tab
        // order. The steps below check that a Space pressed in this state does not trigger such a
        // neighbour.
        QVERIFY(!connect->isEnabled());
        // Meanwhile Space reaches no other control (the auto retry box would
        // answer "Please firstly disconnect").
        alerts()->dismiss();
        space();
        QVERIFY(!alerts()->isShowing());
        QVERIFY(!find<QCheckBox>(QStringLiteral("autoRetry"))->hasFocus());

        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("statusText")), QStringLiteral("Status: Disconnected"), 10000);
        // Polled, as focus comes back when the button is enabled again, which need not be in the
        // same moment as the new status text.
        QTRY_COMPARE(QApplication::focusWidget(), connect.data());
        const qsizetype from = mark();
        space();
        QTRY_VERIFY(requestsSince(from).contains(QStringLiteral("do_route_start")));
        QTRY_COMPARE(connect->text(), QStringLiteral("Connecting..."));
    }

    // A language change builds the panel anew, at the same place: focus on
    // the same control, the column scrolled as it was.
    void languageChangeKeepsPlace() {
        openPage();
        activate();
        openCustomization();
        QTRY_VERIFY(scrollBar()->maximum() > 0);
        scrollBar()->setValue(scrollBar()->maximum());
        const int scrolled = scrollBar()->value();
        QPointer<QNButton> before = button(QStringLiteral("nodeButton_far"));
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        // Kept for comparison: a different text after the change proves that the new panel is in
        // the other language.
        const QString englishHide = button(QStringLiteral("hideCustomization"))->text();

        LocaleSettings::instance().setLocale(AppLocale::de);
        // The old button is deleted once the new panel has replaced it, so a null pointer is the
        // sign that the rebuild is over.
        QTRY_VERIFY(!before);
        QNButton* after = button(QStringLiteral("nodeButton_far"));
        QVERIFY(after);
        QCOMPARE(QApplication::focusWidget(), after);
        QVERIFY(button(QStringLiteral("hideCustomization"))->text() != englishHide);
        // The new texts can change the height of the column. Scrolled to 300 with a new maximum of
        // 280 it has to stand at 280; with a maximum of 320 it stays at 300.
        QTRY_COMPARE(scrollBar()->value(), std::min(scrolled, scrollBar()->maximum()));
        QVERIFY(scrollBar()->value() > 0);
    }

    // Tab visits every control once, in reading order, each showing its focus.
    void tabOrderFollowsReading_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QStringList>("order");
        // These four controls lead in all three layouts. What follows depends on the row: the map
        // button comes after the customisation controls, and the map, if shown, is last.
        const QStringList top{"selectTargetCountry", "connectButton", "autoRetry", "killSwitch"};
        QTest::newRow("panel alone") << 600 << false << top + QStringList{"customizeNodes", "mapButton"};
        QTest::newRow("with the map") << 1200 << false << top + QStringList{"customizeNodes", "mapButton", "nodeMap"};
        QTest::newRow("customisation open")
            << 600 << true
            << top + QStringList{"nodeButton_pu1",    "nodeButton_pu2", "nodeButton_slave", "nodeButton_master",
                                 "nodeButton_far",    "hideCustomization", "mapButton"};
    }
    void tabOrderFollowsReading() {
        QFETCH(int, width);
        QFETCH(bool, panel);
        QFETCH(QStringList, order);
        openPage(width);
        activate();
        if (panel) openCustomization();
        // A language change builds the panel anew; the order must survive it.
        page_->leftPanel()->rebuild();
        if (panel) QTRY_VERIFY(find(QStringLiteral("nodeButton_pu1")));

        QWidget* first = find(order.first());
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        // There and back, so the window knows focus moves by keyboard.
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), first);
        QStringList visited;
        QList<QPair<QPointer<QWidget>, QImage>> looks;
        // Ends when Tab comes back to the first control. The size limit stops a round that never
        // does: with 6 expected stops it ends after 7, and the comparison of the lists then fails
        // instead of the loop running on.
        for (QWidget* w = first; visited.size() <= order.size();) {
            visited << w->objectName();
            // Taken while the widget has focus, for the comparison with its look without focus at
            // the end.
            looks.append({w, w->grab().toImage()});
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
            QVERIFY(w);
            if (w == first) break;
        }
        QCOMPARE(visited, order);

        // No stop that Tab skips or that the eye cannot see.
        for (QWidget* w : page_->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                QVERIFY2(visited.contains(w->objectName()), qPrintable(QStringLiteral("tab stop ") + w->objectName() +
                                                                      u' ' + w->metaObject()->className()));

        // Each control looks different with focus: grabbed again without it.
        first->clearFocus();
        for (int i = 0; i < looks.size(); ++i) {
            QVERIFY(looks[i].first);
            QVERIFY2(looks[i].first->grab().toImage() != looks[i].second, qPrintable(visited[i]));
        }
    }

    // Names, addresses and messages from the service are shown as they are:
    // no markup, no images, no shortcut from "&", long ones elided.
    void serviceTextShownLiterally_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold markup") << "<b>x</b>";
        QTest::newRow("image") << R"(<img src="file:///tmp/x.png">)";
        QTest::newRow("ampersand") << "R&D Net";
        // Eight letters 25 times make 200 characters without a space, so there is no place to
        // break the line between words. The elision check below applies from this length on.
        QTest::newRow("200 characters") << QStringLiteral("Longname").repeated(25);
    }
    void serviceTextShownLiterally() {
        QFETCH(QString, name);
        auto& provider = state_->access();
        // One node whose country and address are the text, in every list.
        const nlohmann::json node = {{"_id", "0123456789abcdef01234567"},
                                     {"address", name.toStdString()},
                                     {"masterCompatible", true},
                                     {"status", {{"active", true}}},
                                     {"location", {{"country", name.toStdString()}, {"city", "c"}, {"lat", 1.5}, {"lng", 2.5}}}};
        // The array is spelled out, because a plain pair of braces around one element can be read
        // as that element instead of a list holding it.
        const nlohmann::json answer = {{"list", nlohmann::json::array({node})}};
        // The answer has to hold for more than one request: a load sends get_nodes_list three
        // times, as failedLoadOffersRetry() counts.
        QVERIFY(sim_.command(QStringLiteral("answer-always get_nodes_list ") + QString::fromStdString(answer.dump()))
                    .startsWith(QLatin1String("OK")));
        openPage();
        // The page has its data by now, so the simulator can go back to its normal answers for
        // whatever is asked next.
        sim_.command(QStringLiteral("clear"));
        QCOMPARE(provider.getCountryPool(NodeRole::far), QStringList{name});

        // The country as the target, then the node by address for the Farnode
        // (as the selection dialogs would set them).
        provider.setNodeConstraint(NodeRole::far, QuarnelNodeConstraint{name, std::nullopt});
        QCOMPARE(find<QNElidedLabel>(QStringLiteral("addressCountry"))->text(), name);
        openCustomization();
        provider.setNodeConstraint(NodeRole::far, QuarnelNodeConstraint{std::nullopt, name});
        QNButton* far = button(QStringLiteral("nodeButton_far"));
        const QString entry = name + QStringLiteral(" (") + name + u')';
        QTRY_COMPARE(far->text(), entry);
        // With just the address chosen, the country shown here comes from the node that has this
        // address.
        QCOMPARE(address(), QStringLiteral("Selected target Farnode:\nIP: ") + name + QStringLiteral(" - Country: ") + name);

        // Qt buttons make a shortcut out of "&" in their text: "R&D Net" would give Alt+D and lose
        // the sign on screen.
        QVERIFY2(far->shortcut().isEmpty(), "an ampersand became a shortcut");
        QCOMPARE(far->accessibleName(), entry);
        for (QNElidedLabel* label : page_->findChildren<QNElidedLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // Computes the elided text from the label's own font and inner width, so the check
            // holds for short texts, which come back unchanged, and for cut ones.
            QCOMPARE(label->shownText(),
                     label->fontMetrics().elidedText(label->text(), Qt::ElideRight, label->contentsRect().width()));
            QCOMPARE(label->accessibleName(), label->text());
            // The tooltip gives the full text where it is cut, and is empty where the label
            // already shows everything.
            QCOMPARE(label->toolTip(), label->isElided() ? label->text() : QString());
        }
        if (name.size() >= 200) QVERIFY(find<QNElidedLabel>(QStringLiteral("addressCountry"))->isElided());
        // A plain QLabel guesses by default whether its text is rich text, so a label holding
        // service text must have its format set to plain.
        for (QLabel* label : page_->findChildren<QLabel*>())
            if (label->text().contains(name)) QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        checkNarrow();

        // The same text as the message of a failed load.
        QVERIFY(sim_.command(QStringLiteral("error-always get_nodes_list platform ERR_NETWORK ") + name)
                    .startsWith(QLatin1String("OK")));
        // Not through openPage(), which waits for the connect button; a failed load does not build
        // one.
        page_.reset();
        page_ = std::make_unique<VeiledAccessPage>(*state_);
        page_->resize(600, 720);
        page_->show();
        QTRY_VERIFY(find(QStringLiteral("loadError")));
        sim_.command(QStringLiteral("clear"));
        auto* error = find<QLabel>(QStringLiteral("loadError"));
        QCOMPARE(error->textFormat(), Qt::PlainText);
        QCOMPARE(error->text(), name + QStringLiteral("\n\nPlease contact Quarnel if the error still persists."));
        checkNarrow();
        // All of it in view: a long word wraps instead of running out of the label.
        QVERIFY(error->heightForWidth(error->width()) <= error->height());
        // The small minimum width shows that the long word does not push the label, and with it
        // the page, wider.
        QVERIFY(error->minimumSizeHint().width() < 100);
    }

    // A platform error shows the message the service sent with it. Another kind of error gets the
    // general text, and its own message, "Boom" here, stays hidden.
    void loadErrors_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        QTest::newRow("account platform") << "error get_nodes_list platform ERR_NETWORK Network is down"
                                          << "Network is down";
        QTest::newRow("anything else") << "error get_nodes_list generic Boom"
                                       << "Application encountered an unknown error.";
    }
    void loadErrors() {
        QFETCH(QString, command);
        QFETCH(QString, shown);
        QVERIFY(sim_.command(command).startsWith(QLatin1String("OK")));
        page_.reset();
        page_ = std::make_unique<VeiledAccessPage>(*state_);
        page_->resize(1200, 720);
        page_->show();
        QTRY_VERIFY(find(QStringLiteral("loadError")));
        QCOMPARE(text(QStringLiteral("loadError")),
                 shown + QStringLiteral("\n\nPlease contact Quarnel if the error still persists."));
        QVERIFY(!button(QStringLiteral("connectButton")));
        QVERIFY(page_->mapPanel());  // the map column is unaffected
        // Takes the simulated error back, so that the tests after this one load normally.
        sim_.command(QStringLiteral("clear"));
    }

    // A failed load offers Retry, which loads again; no spinner is left turning.
    void failedLoadOffersRetry_data() {
        QTest::addColumn<AppLocale>("locale");
        QTest::newRow("English") << AppLocale::en;
        QTest::newRow("German") << AppLocale::de;
    }
    void failedLoadOffersRetry() {
        QFETCH(AppLocale, locale);
        LocaleSettings::instance().setLocale(locale);
        QVERIFY(sim_.command(QStringLiteral("error-always get_nodes_list platform ERR_NETWORK Network is down"))
                    .startsWith(QLatin1String("OK")));
        // The same order of steps as in openPage(), for the same reason, but waiting for the error
        // instead of the connect button.
        page_.reset();
        QTest::qWait(30);
        state_->access().clearReadyState();
        page_ = std::make_unique<VeiledAccessPage>(*state_);
        page_->resize(600, 720);
        page_->show();
        QTRY_VERIFY(find(QStringLiteral("loadError")));
        QNButton* retry = button(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisible() && !retry->isInert());
        QCOMPARE(retry->text(), t().common.retry);
        if (locale == AppLocale::en) QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QTRY_VERIFY(!find(QStringLiteral("loadingIcon")));
        for (QNLoadingIcon* icon : page_->findChildren<QNLoadingIcon*>()) QVERIFY(!icon->isAnimating());
        saveShot(page_.get(), QStringLiteral("retry_") + languageCode(locale));

        // Still failing: the error again, after one more attempt. Meanwhile
        // Retry shows it tries (busy, no spinner) until the answer.
        qsizetype from = mark();
        click(retry);
        // Checked without the event loop: Retry shows that it is busy as soon as it is pressed.
        QVERIFY(retry->isLoading());
        QVERIFY(!find(QStringLiteral("loadingIcon")));
        QTRY_VERIFY(!retry->isLoading());
        // One load makes three get_nodes_list requests, here where it fails and at the end where
        // it succeeds. A second load started by the same press would go past that number.
        QTRY_COMPARE(sim_.count(QStringLiteral("REQ get_nodes_list"), from), 3);
        // The same button object is still there, so a repeated failure updates the error view in
        // place and does not build it again.
        QCOMPARE(button(QStringLiteral("retryButton")), retry);
        QCOMPARE(text(QStringLiteral("loadError")), QStringLiteral("Network is down\n\nPlease contact Quarnel if the error still persists."));

        // With the error gone the next press succeeds. The error view then gives way to the
        // controls, and the provider is ready and holds nodes.
        sim_.command(QStringLiteral("clear"));
        from = mark();
        click(button(QStringLiteral("retryButton")));
        QTRY_VERIFY(button(QStringLiteral("connectButton")));
        QVERIFY(!find(QStringLiteral("loadError")));
        QVERIFY(!page_->loadError());
        QVERIFY(state_->access().isReady);
        QVERIFY(!state_->access().nodes.isEmpty());
        QCOMPARE(sim_.count(QStringLiteral("REQ get_nodes_list"), from), 3);
    }
};

// The application object comes first, as the test's members and the widgets need it, and being a
// local declared earlier it also outlives them. The result is 0 when everything passed.
static int runVeiledAccessPageTest(int argc, char** argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    TestVeiledAccessPage test;
    return QTest::qExec(&test, argc, argv);
}
QUARNEL_TEST_RUN(runVeiledAccessPageTest)
#include "test_veiled_access_page.moc"
