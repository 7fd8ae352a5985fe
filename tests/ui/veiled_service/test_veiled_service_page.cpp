// The service access screen against quarneld-sim: the list, tunnels through
// their status events, opening, the info dialog and refused starts.

#include "client/rpc_client.h"
#include "i18n/locale_settings.h"
#include "runtime/rpc_transport.h"
#include "state/app_state.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/veiled_service_provider.h"
#include "support/sim_session.h"
#include "support/test_main.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_icon.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/screens/veiled_service/service_card.h"
#include "ui/screens/veiled_service/veiled_service_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace quarnel;
using quarnel::test::SimProcess;

namespace {

// The names must equal the nicknames that the simulator reports, because card() finds a card by
// them. The first and the last also pin the list order, as cards 0 and 2.
const char* const kWiki = "Team Wiki";          // online, plain "localIP"
const char* const kGit = "Source Git";          // online, "localURIs"
const char* const kBuild = "Build Server";      // offline

// Takes the place of the desktop's URL handling, so that opening a service is recorded and starts
// no browser. QDesktopServices calls the handler by slot name, which is why this is a QObject with
// a slot taking a QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Emptied by init(), so a test sees only the addresses opened during its own run.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

// Drives the real page with mouse clicks while a simulated service answers its requests. One
// session and one application state serve all tests. Each test builds its own window, and
// cleanup() brings the shared state back to no view and no routes. Answers arrive through the
// event loop, so results are awaited with the QTRY macros, while plain checks straight after a
// click show what the press did at once.
class TestVeiledServicePage : public QObject {
    Q_OBJECT

    // This test case's own state, made before and gone after everything below.
    std::unique_ptr<AppState> state_ = std::make_unique<AppState>();

    // Must stay above sim_, which is a reference obtained from it.
    test::SimSession session_;
    SimProcess& sim_ = session_.sim();
    // Members are destroyed in reverse order, so a window still open goes before state_, which its
    // page refers to.
    std::unique_ptr<QWidget> window_;
    UrlRecorder urls_;

    // Searched for on each call, so the result follows the current window. It is null when there
    // is no window or the window holds no list.
    VeilServLeft* list() const { return window_ ? window_->findChild<VeilServLeft*>() : nullptr; }

    // Returns null for an unknown name, and the first match if a nickname occurs twice.
    ServiceCard* card(const QString& name) const {
        if (!list()) return nullptr;
        for (ServiceCard* c : list()->cards())
            if (c->access().nickname == name) return c;
        return nullptr;
    }

    // A fresh visit to the screen, waiting for the list.
    void openScreen(int expectedCards) {
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 720);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VeiledServicePage(*state_));
        window_->show();
        // Clicks and visibility checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Readiness is awaited first because the next line uses list() without a null check. It
        // also makes a count of 0 mean a loaded empty list and not one still loading.
        QTRY_VERIFY(state_->services().isReady);
        QTRY_COMPARE(list()->cards().size(), expectedCards);
    }

    void closeScreen() {
        // Does nothing when no window is open, so cleanup() can call this in any case.
        window_.reset();
        // The ready flag is cleared shortly after the view goes.
        QTRY_VERIFY(!state_->services().isReady);
    }

    // An empty string means that no alert is showing, which lets tests check for the absence of an
    // error.
    QString alertText() const {
        AlertBar* bar = DialogHost::of(window_.get())->alertBar();
        return bar->isShowing() ? bar->message() : QString();
    }

    void screenshot(const QString& name) {
        // Pictures are written only when this variable names a directory. Otherwise the call does
        // nothing and the test's result does not depend on it.
        const QString dir = QString::fromLocal8Bit(qgetenv("QUARNEL_TEST_OUTPUT"));
        if (dir.isEmpty()) return;
        // Saving does not create directories, so the path is made first.
        QDir().mkpath(dir);
        QVERIFY(window_->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // What a double click delivers: a click, then a second press as a double
    // click, then its release, with no event loop turn between them.
    static void doubleClick(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    // Checks that the button exists before using it, and that it is visible, but not that it is
    // active: some tests press inert buttons on purpose to show that nothing happens.
    void click(QNButton* button) {
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

private Q_SLOTS:
    void initTestCase() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // Signs in as part of the start. If that fails, the session's own error text becomes the
        // failure message.
        QVERIFY2(session_.start(*state_, {"--signed-in", "alice@quarnel.example"}), qPrintable(session_.error()));
        state_->router().navigateTo(AppRoute::veiledServices, true);
        // These handlers hold for the whole process. They are set for each scheme that a service
        // address might use and removed again in cleanupTestCase().
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls_, "open");
    }

    void cleanupTestCase() {
        // The handlers point at urls_, a member of this object, so they are removed before it is
        // destroyed.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The page goes first, so no view is left when the client is reset.
        window_.reset();
        state_->client().reset();
    }

    // Runs before every test and every data row. "clear" drops prepared answers and errors, so one
    // test's refusal does not reach the next.
    void init() {
        urls_.opened.clear();
        sim_.command(QStringLiteral("clear"));
    }

    // Runs after every test or data row, also after a failed one.
    void cleanup() {
        // Dialogs are found through the window, so they are closed while it still exists.
        if (window_) closeAllDialogs(window_.get());
        closeScreen();
        // The routes live in the shared state and not in the page, so closing the page is not
        // enough. A route left over would spoil the next test's checks for an empty table.
        QTRY_VERIFY(state_->global().getServiceRoutes().isEmpty());
    }

    void listsOnlineAndOfflineServices() {
        openScreen(3);
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Veiled Services"));
        QVERIFY(!window_->findChild<QLabel*>(QStringLiteral("emptyText")));
        // List order is the service's order.
        QCOMPARE(list()->cards()[0]->access().nickname, QString::fromLatin1(kWiki));
        QCOMPARE(list()->cards()[2]->access().nickname, QString::fromLatin1(kBuild));

        // An online service without a tunnel can be connected but not opened, and shows the
        // indicator in place of the offline icon.
        for (const char* name : {kWiki, kGit}) {
            ServiceCard* c = card(QString::fromLatin1(name));
            QVERIFY(c->statusIndicator()->isVisible());
            QVERIFY(!c->offlineIcon()->isVisible());
            QCOMPARE(c->statusIndicator()->state(), QNStatusIndicatorState::inactive);
            QCOMPARE(c->statusText(), QStringLiteral("Disconnected"));
            QCOMPARE(c->connectButton()->text(), QStringLiteral("Connect"));
            QVERIFY(!c->connectButton()->isInert());
            QVERIFY(c->openButton()->isInert());
        }
        ServiceCard* offline = card(QString::fromLatin1(kBuild));
        QVERIFY(!offline->statusIndicator()->isVisible());
        QVERIFY(offline->offlineIcon()->isVisible());
        QCOMPARE(offline->statusText(), QStringLiteral("Offline"));
        QVERIFY(offline->connectButton()->isInert());
        QVERIFY(offline->openButton()->isInert());
        // Pressing the inert buttons starts nothing.
        click(offline->connectButton());
        // Nothing is expected to happen, so there is no condition to wait for. The short pause
        // gives an unwanted request time to show up before the check.
        QTest::qWait(100);
        QVERIFY(state_->global().getServiceRoutes().isEmpty());

        screenshot(QStringLiteral("veiled_services_list"));
    }

    void emptyListShowsTheContactSentence() {
        // Prepared before the screen opens, because opening it loads the list. A reply starting
        // with "OK" means that the simulator accepted the command.
        QCOMPARE(sim_.command(QStringLiteral("answer get_user_services_accesses {\"list\":[]}")).left(2),
                 QStringLiteral("OK"));
        openScreen(0);
        auto* empty = window_->findChild<QLabel*>(QStringLiteral("emptyText"));
        QVERIFY(empty);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("You don't yet have any service. If you want to access services, "
                                               "please contact the Quarnel admin."));
        // The title stays even when there are no services.
        QVERIFY(window_->findChild<QLabel*>(QStringLiteral("title")));
        QVERIFY(window_->findChildren<ServiceCard*>().isEmpty());
    }

    void tunnelConnectsOpensAndDisconnects() {
        openScreen(3);
        click(card(kWiki)->connectButton());
        // The card follows the route events: starting, then connected.
        QTRY_COMPARE(card(kWiki)->statusText(), QStringLiteral("Connected"));
        QCOMPARE(card(kWiki)->statusIndicator()->state(), QNStatusIndicatorState::active);
        QCOMPARE(card(kWiki)->connectButton()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(card(kWiki)->openButton()->type(), QNButtonType::primary);
        QVERIFY(!card(kWiki)->openButton()->isInert());
        // The other services are untouched.
        QCOMPARE(card(kGit)->statusText(), QStringLiteral("Disconnected"));
        QCOMPARE(state_->global().getServiceRoutes().size(), 1);

        click(card(kWiki)->openButton());
        // The address arrives in the recorder through the handler set in initTestCase().
        QTRY_COMPARE(urls_.opened.size(), 1);
        QCOMPARE(urls_.opened.first(), QUrl(QStringLiteral("http://10.42.0.10:8080")));

        // The screen cannot be left while a tunnel is listed.
        try {
            // A refusal is thrown straight from the call, so the line after it is reached only if
            // the navigation went through.
            state_->router().navigateTo(AppRoute::veiledAccess);
            QFAIL("navigation was allowed");
        } catch (const NavigateError& e) {
            QCOMPARE(e.message, QStringLiteral("Please firstly disconnect"));
        }
        // A refused navigation must leave the current route as it was.
        QCOMPARE(state_->router().route, AppRoute::veiledServices);
        screenshot(QStringLiteral("veiled_services_connected"));

        click(card(kWiki)->connectButton());
        QTRY_COMPARE(card(kWiki)->statusText(), QStringLiteral("Disconnected"));
        QVERIFY(card(kWiki)->openButton()->isInert());
        QCOMPARE(card(kWiki)->connectButton()->text(), QStringLiteral("Connect"));
        // Waited for separately, because a card can read "Disconnected" for an inactive route as
        // well as for one that is gone from the table.
        QTRY_VERIFY(state_->global().getServiceRoutes().isEmpty());
    }

    // With a slow service, a card's press shows at once (before any answer)
    // and a double click sends one request; the other cards stay as they were.
    void cardPressAnswersAtOnceAndActsOnce() {
        openScreen(3);
        // The delay keeps the answer away long enough for the busy state to be seen. It applies to
        // the start and the stop alike.
        const auto slow = sim_.latency(800);
        QVERIFY(slow.ok());
        // A QPointer turns null if the button is deleted, so a replaced card cannot leave a
        // dangling pointer here.
        QPointer<QNButton> connect = card(kWiki)->connectButton();
        const QPoint at = connect->rect().center();

        // Marks the current end of the simulator's log. The count below starts from this mark, so
        // earlier requests do not add to it.
        qsizetype from = sim_.lineCount();
        doubleClick(connect, at);
        // No event loop has run: this is what the frame after the press shows.
        QVERIFY(connect->isLoading());
        QVERIFY(connect->isInert());
        QCOMPARE(card(kWiki)->statusText(), QStringLiteral("Connecting..."));
        QCOMPARE(connect->text(), QStringLiteral("Connecting..."));
        QCOMPARE(card(kWiki)->statusIndicator()->state(), QNStatusIndicatorState::loading);
        // Being busy belongs to the pressed card alone and must not spread to the others.
        QVERIFY(!card(kGit)->connectButton()->isLoading());
        QCOMPARE(card(kGit)->statusText(), QStringLiteral("Disconnected"));
        screenshot(QStringLiteral("veiled_services_busy_connecting"));
        // A third press while the request is still out. It must not send another, which the count
        // of 1 below confirms.
        click(connect);
        // The limit is raised to 10 seconds, above the default of 5, to leave room for the slowed
        // answers.
        QTRY_COMPARE_WITH_TIMEOUT(card(kWiki)->statusText(), QStringLiteral("Connected"), 10000);
        // The status text and the button's busy state may change at different moments, so the end
        // of the request is awaited before counting.
        QTRY_VERIFY(!card(kWiki)->connectButton()->isLoading());
        QCOMPARE(sim_.count(QStringLiteral("REQ do_route_start"), from), 1);
        QVERIFY(alertText().isEmpty());

        // A new mark, so that the second half counts only what the stop sends.
        from = sim_.lineCount();
        connect = card(kWiki)->connectButton();
        doubleClick(connect, at);
        QVERIFY(connect->isLoading());
        QCOMPARE(card(kWiki)->statusText(), QStringLiteral("Disconnecting..."));
        QCOMPARE(connect->text(), QStringLiteral("Disconnecting..."));
        QTRY_COMPARE_WITH_TIMEOUT(card(kWiki)->statusText(), QStringLiteral("Disconnected"), 10000);
        QTRY_VERIFY(!card(kWiki)->connectButton()->isLoading());
        QCOMPARE(sim_.count(QStringLiteral("REQ do_route_stop"), from), 1);
        QVERIFY(alertText().isEmpty());
    }

    void refusedTunnelStartShowsTheError() {
        // Prepares the simulator to refuse the start. The alert below must show this message with
        // "Error: " in front.
        QCOMPARE(sim_.command(QStringLiteral("error do_route_start sdk 1031 Tunnel refused by the gateway")).left(2),
                 QStringLiteral("OK"));
        openScreen(3);
        click(card(kGit)->connectButton());
        QTRY_COMPARE(alertText(), QStringLiteral("Error: Tunnel refused by the gateway"));
        // The card stays idle.
        QCOMPARE(card(kGit)->statusText(), QStringLiteral("Disconnected"));
        QCOMPARE(card(kGit)->connectButton()->text(), QStringLiteral("Connect"));
        // A refused start must leave no entry behind, since any listed route keeps the user from
        // leaving the screen.
        QVERIFY(state_->global().getServiceRoutes().isEmpty());
    }

    void infoDialogShowsTheService() {
        openScreen(3);
        click(card(kGit)->infoButton());
        // The dialog is awaited, as it need not be there when the click returns.
        QTRY_VERIFY(topmostDialog(window_.get()));
        // The cast gives null for any other kind of dialog, which the next line reports before the
        // title is read.
        auto* modal = qobject_cast<QNModal*>(topmostDialog(window_.get()));
        QVERIFY(modal);
        QCOMPARE(modal->title(), QStringLiteral("Service info"));
        QStringList lines;
        for (QLabel* l : modal->findChildren<QLabel*>(QStringLiteral("infoLine"))) lines << l->text();
        // The whole list is compared, so a missing, extra or reordered line fails as well.
        QCOMPARE(lines, (QStringList{"Name: Source Git", "Organization: Northwind Labs", "Status: Online",
                                     "Local URI: https://git.northwind.internal:8443/explore"}));
        screenshot(QStringLiteral("service_info_dialog"));
        // The first dialog is closed so that the next wait can find the second service's dialog as
        // the topmost.
        closeAllDialogs(window_.get());

        click(card(kBuild)->infoButton());
        QTRY_VERIFY(topmostDialog(window_.get()));
        QStringList offline;
        for (QLabel* l : topmostDialog(window_.get())->findChildren<QLabel*>(QStringLiteral("infoLine")))
            offline << l->text();
        // Index 2 is the status line, after name and organization. value() returns an empty string
        // if there are fewer lines, so a short list fails the comparison instead of reading past
        // its end.
        QCOMPARE(offline.value(2), QStringLiteral("Status: Offline"));
    }

    // A failed load shows why with Retry, never an endless spinner; Retry loads again.
    void failedLoadOffersRetry_data() {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        // "error-always" keeps failing until it is cleared, which the test needs because it
        // retries once while the fault lasts. The text after the error code is what the screen
        // must show.
        QTest::newRow("account platform") << AppLocale::en
                                          << "error-always get_user_services_accesses platform ERR_NETWORK Network is down"
                                          << "Network is down";
        // The message comes from the service and is shown as it is, in the German interface too.
        // Only the Retry label follows the language.
        QTest::newRow("account platform, German") << AppLocale::de
                                                  << "error-always get_user_services_accesses platform ERR_NETWORK Netz weg"
                                                  << "Netz weg";
        // One record with "active" as a number: the whole list is refused.
        QTest::newRow("malformed record")
            << AppLocale::en
            << R"(answer-always get_user_services_accesses {"list":[{"_id":"x1","nickname":"Bad","publicIP":"10.0.0.1","localIP":"10.42.0.1","status":{"active":1},"tenant":{"name":"T"}}]})"
            << "Unknown error, please try again.";
    }
    void failedLoadOffersRetry() {
        QFETCH(AppLocale, locale);
        QFETCH(QString, command);
        QFETCH(QString, shown);
        // Set before the page is built, so that its texts are created in this row's language.
        LocaleSettings::instance().setLocale(locale);
        // The destructor puts English back on every way out, including a failed check, which
        // returns from the function at once.
        struct English {
            ~English() { LocaleSettings::instance().setLocale(AppLocale::en); }
        } restoreLocale;
        QVERIFY(sim_.command(command).startsWith(QLatin1String("OK")));
        // The window is built here and not with openScreen(), because that waits for isReady,
        // which must stay false after a failed load.
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 720);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VeiledServicePage(*state_));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        QTRY_VERIFY(window_->findChild<QLabel*>(QStringLiteral("loadError")));
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("loadError"))->text(), shown);
        auto* retry = window_->findChild<QNButton*>(QStringLiteral("retryButton"));
        // The null check comes first, so a missing button fails the test and is not dereferenced.
        QVERIFY(retry && retry->isVisible() && !retry->isInert());
        QCOMPARE(retry->text(), t().common.retry);
        QVERIFY(!state_->services().isReady);
        // No spinner is left, turning or not.
        QTRY_VERIFY(!window_->findChild<QNLoadingIcon*>(QStringLiteral("listSpinner")));
        // Only the part of the row name before the comma is used, with spaces replaced: "account
        // platform, German" becomes "account_platform". The language code in front keeps the
        // English and German pictures apart.
        screenshot(QStringLiteral("veiled_services_retry_") + languageCode(locale) + u'_' +
                   QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0).replace(u' ', u'_'));

        // Still failing: Retry shows it tries (busy, no spinner) until the
        // answer, then the same failure with Retry ready again.
        qsizetype from = sim_.lineCount();
        click(retry);
        // Checked without an event loop turn, so the button itself must show the retry at once.
        QVERIFY(retry->isLoading());
        QVERIFY(!window_->findChild<QNLoadingIcon*>(QStringLiteral("listSpinner")));
        QTRY_VERIFY(!retry->isLoading());
        QCOMPARE(sim_.count(QStringLiteral("REQ get_user_services_accesses"), from), 1);
        // The same button object has to survive a failed retry, as the test presses it again
        // through the same pointer below.
        QCOMPARE(window_->findChild<QNButton*>(QStringLiteral("retryButton")), retry);
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("loadError"))->text(), shown);
        QVERIFY(!state_->services().isReady);

        // Ends the lasting fault, so the next retry gets the simulator's normal list of three
        // services.
        sim_.command(QStringLiteral("clear"));
        from = sim_.lineCount();
        click(retry);
        QTRY_COMPARE(list()->cards().size(), 3);
        // One press leads to exactly one load. The new mark leaves out the failed attempts before
        // it.
        QCOMPARE(sim_.count(QStringLiteral("REQ get_user_services_accesses"), from), 1);
        // After a successful load, the error and its button must be gone and not merely hidden.
        QVERIFY(!window_->findChild<QLabel*>(QStringLiteral("loadError")));
        QVERIFY(!window_->findChild<QNButton*>(QStringLiteral("retryButton")));
    }
};

// Two classes in this file use Q_OBJECT, and the one generated file included below serves both.
QUARNEL_TEST_WIDGETS_MAIN(TestVeiledServicePage)
#include "test_veiled_service_page.moc"
