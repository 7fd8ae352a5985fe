// The application window end to end: the real MyApp against quarneld-sim on a
// private socket path. Screens are saved as PNG files to $QUARNEL_TEST_OUTPUT.
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "config/config.h"
#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/hover_container.h"
#include "ui/components/layout_centered.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_input.h"
#include "ui/components/qn_text_controller.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/screens/auth/auth_screen.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/screens/auth/need_to_upgrade_card.h"
#include "ui/window/main_app.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using namespace std::chrono_literals;
using quarnel::test::SimProcess;

// Drives one real window through a whole user session against a simulated service. Qt Test runs
// the private slots in the order they are declared, and they share the window, its state and the
// running simulator, so a test can rely on what an earlier one left: the first tests run with no
// service, the middle ones start from the sign-in form, and the last ones need a signed-in
// session. The helpers act through mouse and key events. Results are read from the window and from
// the simulator's log, where a test remembers the line count first and then looks at later lines.
class AppWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    // Empty until missingServiceThenServiceStarts creates it. Tests that need other service
    // options replace it through stopSim() and startSim(); the others keep using the process they
    // find.
    std::unique_ptr<SimProcess> sim;
    bool simFailed = false;  // later tests would only repeat the first failure
    MyApp* window = nullptr;
    QStringList openedUrls;
    QList<int> exitCodes;

    MainApp* app() { return window->mainApp(); }
    AppRoute route() { return state_->router().route; }
    // Null while the sign-in screen is absent or hidden, and also when the screen shows the
    // upgrade notice in place of the form. input() uses the result unchecked, so a test must have
    // the form on screen before it asks for a field.
    AuthCard* card() {
        auto* screen = window->findChild<AuthScreen*>();
        return screen && screen->isVisible() ? screen->authCard() : nullptr;
    }
    QNInput* input(const char* name) { return card()->findChild<QNInput*>(name); }
    QNButton* button(QWidget* in, const char* name) { return in->findChild<QNButton*>(name); }

    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
        // Without an output folder the screenshots are skipped and the tests check the same
        // things.
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        // The wait runs the event loop, so pending layout and repaint work can finish before the
        // window is grabbed.
        QTest::qWait(60);
        window->grab().save(dir + QStringLiteral("/window_") + name + QStringLiteral(".png"));
    }
    // Starts quarneld-sim; on failure the test fails with the reason.
    bool startSim(const QStringList& args = {}) {
        sim = std::make_unique<SimProcess>();
        // The short restart time goes with every start, because settingsPortAndRestart has the
        // service restart itself and then waits for the window to come back.
        if (sim->start(args + QStringList{"--restart-ms", "300"}, false)) return true;
        // The failed SimProcess stays in sim, since callers read startError() from it for their
        // message. From here on init() skips the remaining tests.
        simFailed = true;
        qWarning("%s", qPrintable(sim->startError()));
        return false;
    }
    // Ends the current service so the next test starts from a fresh boot.
    void stopSim() {
        if (sim) sim->stop();
        sim.reset();
        // Waits until the window has noticed the loss. Otherwise a caller that next waits for
        // signin or veiledAccess could be satisfied by the route of the old session. A timeout
        // here returns from this helper but not from the test that called it; the test is still
        // marked as failed.
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::loading, 5000);
    }
    // Replaces the field's text with real key events, so the form reacts as it does to a user.
    // Spaces are typed as given, which the tests use to check that padding around an email or a
    // code is accepted.
    void typeInto(QNInput* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // Needs a top bar with an account button, so the window must be signed in. The menu is created
    // by the first click, hence the wait before an entry is looked up in it.
    void chooseMenu(QNTopbarItem item) {
        QNTopbar* bar = app()->topbar();
        QTest::mouseClick(bar->accountButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->menu());
        QTest::mouseClick(bar->menu()->entry(item), Qt::LeftButton);
    }
public slots:
    // A failed test must not leave the next one signed in.
    void init() {
        if (simFailed) QSKIP("quarneld-sim could not start; see the first failure");
        // The name of the test decides: "ign" matches both "Sign" and "sign", so
        // singleSignOnNotConfigured is signed out first if an earlier failure left a session.
        // linkLossClosesDialogsAndShowsLostConnection and the other closing tests do not match and
        // keep the session they depend on. Renaming a test can therefore change the state it
        // starts in.
        if (route() == AppRoute::veiledAccess && app()->topbar() && app()->topbar()->accountButton() &&
            QString(QTest::currentTestFunction()).contains("ign"))
            signOut();
    }

private:
    // Returns once the sign-in form is visible again, so the caller can use card() at once.
    void signOut() {
        chooseMenu(QNTopbarItem::signOut);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 5000);
        QTRY_VERIFY(card());
        // The closed popup leaves the offscreen window inactive.
        QApplication::setActiveWindow(window);
    }
    // Every control that takes keyboard focus can be named by a screen reader.
    void verifyAccessibleNames(QWidget* root) {
        QVERIFY(root);
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // Tests the Tab bit and not one exact policy: StrongFocus and WheelFocus contain that
            // bit and are checked, while ClickFocus and NoFocus do not and are skipped. Hidden
            // widgets are skipped too, so a dialog or page has to be on screen when it is checked.
            if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
            // A line edit inside a named wrapper counts as named through its parent, which is how
            // a labelled input field passes.
            if (qobject_cast<QLineEdit*>(w) && w->parentWidget() && !w->parentWidget()->accessibleName().isEmpty())
                continue;
            const auto* b = qobject_cast<QAbstractButton*>(w);
            // A button may rely on its visible text, which Qt reports as its name when no
            // accessible name is set. An icon button has no text and needs one of its own.
            QVERIFY2(!w->accessibleName().isEmpty() || (b && !b->text().isEmpty()),
                     qPrintable(QStringLiteral("%1 (%2) has no accessible name")
                                    .arg(w->metaObject()->className(), w->objectName())));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
        QDir().mkpath(run + "/e2e");
        // Empties the folder of whatever an earlier run left, so the first tests really find no
        // service at the socket path.
        QDir(run + "/e2e").removeRecursively();
        QDir().mkpath(run + "/e2e");
        // Set before the window state is made, so that the window looks for the service at the
        // private path from its first boot.
        qputenv("QUARNEL_RPC_PATH", (run + "/e2e/quarneld").toUtf8());

        test::startWindowTest();
        // singleSignOnCancelStopsPolling counts on this delay: its 600 ms wait is six polls long.
        AuthProvider::setSsoPollDelay(100ms);
        // Records each link and reports success, so tests can compare what would have been opened,
        // in click order.
        setScreenUrlOpener([this](const QString& url) {
            openedUrls << url;
            return true;
        });
        state_ = test::makeWindowState();
        window = new MyApp(*state_);
        // Collects the exit code in a list, which lets the closing test check both the code and
        // that it came once.
        window->desktop()->setExitFunction([this](int code) { exitCodes << code; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase() {
        if (sim) sim->stop();
    }

    void windowIsTheProductWindow() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Quarnel Orlix"));
        QCOMPARE(window->size(), QSize(600, 720));
    }

    void missingServiceThenServiceStarts() {
        auto* loading = window->findChild<LoadingScreen*>();
        QTRY_VERIFY(loading && loading->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(loading->errorText(),
                                  t().error.error_message(QuarnelApplication::cannotConnectText()), 5000);
        // The welcome screen has no logo row and no account button.
        QCOMPARE(app()->topbar()->height(), 0);
        QVERIFY(!app()->topbar()->accountButton());
        shot("loading_cannot_connect");

        // The window is left alone here: it has to find the new service through its own retries,
        // which the 8 s below leave time for.
        QVERIFY2(startSim(), qPrintable(sim->startError()));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
        QTRY_VERIFY(card());
        auto* landing = window->findChild<LayoutCentered*>();
        QTRY_COMPARE(landing->footerText(), t().common.version_version(Config::version().c_str()));
        shot("signin");
        verifyAccessibleNames(window->findChild<AuthScreen*>());
    }

    void tabOrderFollowsThePasswordForm() {
        QTRY_VERIFY(card());
        input("emailInput")->lineEdit()->setFocus();
        QTest::keyClick(input("emailInput")->lineEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), input("passwordInput")->lineEdit());
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(card(), "loginButton"));
    }

    void wrongPasswordShowsTheServiceMessage() {
        // Marks the end of the log so far, so the count below covers just the requests this test
        // causes.
        const int from = sim->lineCount();
        typeInto(input("emailInput"), QStringLiteral("alice@quarnel.example"));
        typeInto(input("passwordInput"), QStringLiteral("wrong"));
        // Enter twice while the first request runs still signs in once.
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        // Sent with no wait in between, while the first request is still unanswered. The count of
        // 1 below shows that the form ignores a submit while it is loading.
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(card()->errorText().value_or(QString()), t().error.incorrect_email_or_password);
        QCOMPARE(sim->count("REQ do_platform_user_login", from), 1);
        QVERIFY(!card()->isLoading());
        QCOMPARE(card()->formState(), LoginState::password);
        QCOMPARE(input("emailInput")->text(), QStringLiteral("alice@quarnel.example"));
        shot("signin_wrong_password");
        // Typing in the password field removes the error.
        QTest::keyClicks(input("passwordInput")->lineEdit(), QStringLiteral("x"));
        QVERIFY(!card()->errorText());
    }

    void passwordSignInThenAccountMenuThenSignOut() {
        // The spaces around the address are deliberate: sign-in must succeed with them typed.
        typeInto(input("emailInput"), QStringLiteral("  alice@quarnel.example "));
        typeInto(input("passwordInput"), QStringLiteral("Veiled-Demo-1"));
        QTest::mouseClick(button(card(), "loginButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 5000);
        QTRY_VERIFY(app()->topbar() && app()->topbar()->accountButton());
        QNTopbar* bar = app()->topbar();
        QCOMPARE(bar->planButton()->text(), QStringLiteral("Plan: Cobalt-Team"));
        QCOMPARE(bar->accountButton()->accessibleName(), QStringLiteral("Alice Demo"));
        QCOMPARE(app()->sidebar()->selected().label, QStringLiteral("Access"));
        shot("signed_in_frame");

        // Drops links from earlier tests. The plan button adds the first entry and "my account" in
        // the menu the second, so the list compared below also proves their order.
        openedUrls.clear();
        QTest::mouseClick(bar->planButton(), Qt::LeftButton);
        QTest::mouseClick(bar->accountButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->menu());
        for (QNTopbarItem item : {QNTopbarItem::myAccount, QNTopbarItem::settings, QNTopbarItem::changeLanguage,
                                  QNTopbarItem::reportBug, QNTopbarItem::signOut})
            QCOMPARE(bar->menu()->entry(item)->accessibleName(), AccountMenu::entryText(item));
        // The loop compares the menu with the program's own texts, so it would also pass if both
        // were wrong in the same way. This fixed English text pins one of them down.
        QCOMPARE(bar->menu()->entry(QNTopbarItem::signOut)->accessibleName(), QStringLiteral("Sign out"));
        shot("account_menu");
        QTest::mouseClick(bar->menu()->entry(QNTopbarItem::myAccount), Qt::LeftButton);
        const QString console = QStringLiteral("https://") + QString::fromStdString(Config::consoleHost());
        QCOMPARE(openedUrls, (QStringList{console + "/dashboard/plan/", console + "/dashboard/profile/"}));

        chooseMenu(QNTopbarItem::changeLanguage);
        QTRY_VERIFY(qobject_cast<SelectDialog*>(topmostDialog(app())));
        QCOMPARE(qobject_cast<SelectDialog*>(topmostDialog(app()))->title(), t().common.change_language);
        shot("change_language_dialog");
        // Closed before the next menu choice, so that the dialog count of 1 below can only mean
        // the logs dialog.
        closeAllDialogs(app());

        chooseMenu(QNTopbarItem::reportBug);
        QTRY_COMPARE(openDialogCount(app()), 1);
        shot("logs_dialog");
        closeAllDialogs(app());

        // Clicking the selected sidebar item again changes nothing.
        QWidget* page = app()->current();
        QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Access")), Qt::LeftButton);
        QTest::qWait(50);
        // Compares the page pointer: had the click built the page again, the user would lose
        // whatever state it held.
        QCOMPARE(app()->current(), page);
        QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Services")), Qt::LeftButton);
        QTRY_COMPARE(route(), AppRoute::veiledServices);
        QTRY_COMPARE(app()->sidebar()->selected().label, QStringLiteral("Services"));
        shot("services_frame");
        verifyAccessibleNames(app()->topbar());
        verifyAccessibleNames(app()->sidebar());

        signOut();
        QTRY_VERIFY(!state_->auth().user);
        QCOMPARE(card()->formState(), LoginState::password);
    }

    void secondFactorWrongThenRightCode() {
        typeInto(input("emailInput"), QStringLiteral("bob@quarnel.example"));
        typeInto(input("passwordInput"), QStringLiteral("Veiled-Demo-2"));
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        // The right password alone does not sign bob in; the same card moves on to the code form,
        // with no error and no longer loading.
        QTRY_COMPARE(card()->formState(), LoginState::mfa);
        QVERIFY(!card()->isLoading());
        QVERIFY(!card()->errorText());
        QTRY_COMPARE(QApplication::focusWidget(), input("codeInput")->lineEdit());
        typeInto(input("codeInput"), QStringLiteral("000000"));
        QTest::keyClick(input("codeInput")->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(card()->errorText().value_or(QString()), t().landing_page.mfa.invalid_code_please_try_again);
        QCOMPARE(card()->formState(), LoginState::mfa);
        // A refused code stays in the field so the user can correct it. typeInto() below clears it
        // first, and the new typing also removes the error.
        QCOMPARE(input("codeInput")->text(), QStringLiteral("000000"));
        shot("signin_second_factor");
        typeInto(input("codeInput"), QStringLiteral(" 246810 "));
        QVERIFY(!card()->errorText());
        QTest::mouseClick(button(card(), "mfaOkButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 5000);
        QTRY_COMPARE(app()->topbar()->accountButton()->accessibleName(), QStringLiteral("Bob Demo"));
        signOut();
    }

    void singleSignOnCompletesAfterPolls() {
        openedUrls.clear();
        QTest::mouseClick(button(card(), "useSsoLink"), Qt::LeftButton);
        QCOMPARE(card()->formState(), LoginState::sso);
        shot("signin_sso");
        const int from = sim->lineCount();
        typeInto(card()->findChild<QNInput*>("ssoEmailInput"), QStringLiteral("carol@northwind.example"));
        QTest::mouseClick(button(card(), "ssoLoginButton"), Qt::LeftButton);
        QTRY_VERIFY(card() && card()->isLoading());
        // While polling runs, the back link reads as cancel. The next test clicks it in this
        // state.
        QCOMPARE(button(card(), "ssoBackLink")->text(), t().common.cancel);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 8000);
        QCOMPARE(openedUrls.size(), 1);
        // Compares the start of the address up to the client id; what follows in the query is left
        // open.
        QVERIFY(openedUrls[0].startsWith(
            QStringLiteral("https://id.northwind.example/oauth2/authorize?client_id=quarnel-orlix")));
        // At least three token requests show that the card kept asking until the sign-in was
        // complete, and did not succeed on its first poll.
        QVERIFY(sim->count("REQ do_platform_user_sso_get_token", from) >= 3);
        signOut();
    }

    void singleSignOnCancelStopsPolling() {
        QTest::mouseClick(button(card(), "useSsoLink"), Qt::LeftButton);
        const int from = sim->lineCount();
        typeInto(card()->findChild<QNInput*>("ssoEmailInput"), QStringLiteral("carol@northwind.example"));
        QTest::keyClick(card()->findChild<QNInput*>("ssoEmailInput")->lineEdit(), Qt::Key_Return);
        // Cancel has to hit a running poll loop, so the test waits for the first poll. Cancelling
        // earlier would not show that polling stops.
        QVERIFY(sim->waitForLine("REQ do_platform_user_sso_get_token", from));
        QTest::mouseClick(button(card(), "ssoBackLink"), Qt::LeftButton);
        QCOMPARE(card()->formState(), LoginState::password);
        QVERIFY(!card()->isLoading());
        const int polls = sim->count("REQ do_platform_user_sso_get_token", from);
        QTest::qWait(600);  // six poll delays
        QCOMPARE(sim->count("REQ do_platform_user_sso_get_token", from), polls);
        QCOMPARE(route(), AppRoute::signin);
    }

    void singleSignOnNotConfigured() {
        QTest::mouseClick(button(card(), "useSsoLink"), Qt::LeftButton);
        typeInto(card()->findChild<QNInput*>("ssoEmailInput"), QStringLiteral("alice@quarnel.example"));
        QTest::keyClick(card()->findChild<QNInput*>("ssoEmailInput")->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(card()->errorText().value_or(QString()),
                     t().landing_page.sso.your_email_is_not_configured_to_use_sso);
        QCOMPARE(card()->formState(), LoginState::sso);
        // Typing in the single-sign-on field keeps the error.
        QTest::keyClicks(card()->findChild<QNInput*>("ssoEmailInput")->lineEdit(), QStringLiteral("x"));
        QVERIFY(card()->errorText());
        // Back to the password form, because the next test looks for loginButton on the card.
        QTest::mouseClick(button(card(), "ssoBackLink"), Qt::LeftButton);
    }

    void languageChangeRerendersTheWindow() {
        auto* landing = window->findChild<LayoutCentered*>();
        QTest::mouseClick(landing->changeLanguageButton(), Qt::LeftButton);
        auto* dialog = qobject_cast<SelectDialog*>(topmostDialog(app()));
        QVERIFY(dialog);
        QCOMPARE(dialog->currentIndex(), 0);
        QTest::mouseClick(dialog->row(1), Qt::LeftButton);
        // Choosing a row closes the dialog and applies the language in one step, with no confirm
        // button. The choice is also stored, as the next line checks.
        QCOMPARE(openDialogCount(app()), 0);
        QCOMPARE(QuarnelPreferences::storedLanguage(), QStringLiteral("de"));
        const Translations& de = LocaleSettings::instance().translations(AppLocale::de);
        QTRY_COMPARE(button(card(), "loginButton")->text(), de.landing_page.login);
        QCOMPARE(input("emailInput")->label(), de.landing_page.your_email);
        QCOMPARE(landing->changeLanguageButton()->text(), de.common.change_language);
        // Guards the comparisons above: if the German table held the English text, they would pass
        // without any translation.
        QVERIFY(de.common.change_language != QStringLiteral("Change language"));
        shot("signin_german");
        // And back, through the same dialog.
        QTest::mouseClick(landing->changeLanguageButton(), Qt::LeftButton);
        // Row 0 restores English, which later tests need because they compare literal English
        // texts such as "Connection port: Automatic".
        QTest::mouseClick(qobject_cast<SelectDialog*>(topmostDialog(app()))->row(0), Qt::LeftButton);
        QTRY_COMPARE(button(card(), "loginButton")->text(), QStringLiteral("Login"));
    }

    void upgradeNoticeReplacesTheSignInForm() {
        stopSim();
        QVERIFY2(startSim({"--latest-version", "99.0.0"}), qPrintable(sim->startError()));
        // The route is signin as usual; what changes is the content of that screen, so card() is
        // null while the notice is visible.
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
        auto* notice = window->findChild<NeedToUpgradeCard*>();
        QTRY_VERIFY(notice && notice->isVisible());
        QVERIFY(!card());
        const QString text = notice->findChild<QLabel*>("upgradeText")->text();
        QCOMPARE(text, QStringLiteral("You are using Quarnel Orlix version %1, but the latest version is 99.0.0. "
                                      "Please upgrade the application.")
                           .arg(QString::fromStdString(Config::version())));
        shot("upgrade_notice");
        openedUrls.clear();
        QTest::mouseClick(notice->findChild<QNButton*>("goToDownload"), Qt::LeftButton);
        QCOMPARE(openedUrls, QStringList{QStringLiteral("https://") + QString::fromStdString(Config::downloadHost()) +
                                         QStringLiteral("/download")});
    }

    void settingsPortAndRestart() {
        stopSim();
        // This option makes the service start with a user, so the boot ends at veiledAccess
        // without the form. The remaining tests continue with this simulator and session.
        QVERIFY2(startSim({"--signed-in", "alice@quarnel.example"}), qPrintable(sim->startError()));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 8000);
        QTRY_VERIFY(app()->topbar() && app()->topbar()->accountButton());

        chooseMenu(QNTopbarItem::settings);
        auto* content = window->findChild<SettingsContent*>();
        QVERIFY(content);
        QTRY_VERIFY(content->isLoaded());
        QCOMPARE(content->findChild<QLabel*>("connectionPort")->text(), QStringLiteral("Connection port: Automatic"));
        QVERIFY(!content->debugLogBox()->isChecked());
        QCOMPARE(content->findChild<QLabel*>("settingsVersion")->text(),
                 t().common.version_version(Config::version().c_str()));
        shot("settings_dialog");
        verifyAccessibleNames(topmostDialog(app()));

        // The port already configured closes both dialogs and asks nothing.
        QTest::mouseClick(content->changePortButton(), Qt::LeftButton);
        auto* ports = qobject_cast<SelectDialog*>(topmostDialog(app()));
        QVERIFY(ports);
        QCOMPARE(ports->currentIndex(), 0);
        shot("port_dialog");
        QTest::mouseClick(ports->row(0), Qt::LeftButton);
        QCOMPARE(openDialogCount(app()), 0);
        // A restart question that opened a moment late would be missed by the first count, so the
        // count is taken again after 100 ms.
        QTest::qWait(100);
        QCOMPARE(openDialogCount(app()), 0);

        // Ticking the debug log asks with Debug; Cancel saves nothing.
        chooseMenu(QNTopbarItem::settings);
        // The old pointer belongs to the dialog that was closed. The search goes through the
        // topmost dialog, so it cannot pick up that earlier content.
        content = nullptr;
        QTRY_VERIFY((content = qobject_cast<SettingsContent*>(
                         topmostDialog(app()) ? topmostDialog(app())->findChild<SettingsContent*>() : nullptr)));
        QTRY_VERIFY(content->isLoaded());
        QTest::mouseClick(content->debugLogBox(), Qt::LeftButton);
        QTRY_COMPARE(openDialogCount(app()), 2);
        auto* question = topmostDialog(app())->findChild<RestartQuestion*>();
        QVERIFY(question);
        QCOMPARE(question->config().logLevel, SDKLogLevel::Debug);
        // The click does not tick the box by itself: the tick has to wait for the restart to be
        // confirmed, so Cancel leaves nothing to undo.
        QVERIFY(!content->debugLogBox()->isChecked());
        QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
        QCOMPARE(openDialogCount(app()), 1);

        // Another port asks the restart question; Confirm restarts the service.
        QTest::mouseClick(content->changePortButton(), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<SelectDialog*>(topmostDialog(app()))->row(1), Qt::LeftButton);
        // Two dialogs again: the port list has closed and the question now lies over the settings.
        QTRY_COMPARE(openDialogCount(app()), 2);
        question = topmostDialog(app())->findChild<RestartQuestion*>();
        QVERIFY(question);
        QCOMPARE(question->config().sdkNodePort, std::optional<qint64>(3001));
        shot("restart_question");
        const int from = sim->lineCount();
        QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
        QVERIFY(sim->waitForLine("REQ do_set_sdk_config", from));
        QVERIFY(sim->waitForLine("RESTARTING", from));
        // The link loss closes every dialog and shows the lost-connection text.
        QTRY_COMPARE(openDialogCount(app()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 10000);
        chooseMenu(QNTopbarItem::settings);
        QTRY_VERIFY((content = window->findChild<SettingsContent*>()) && content->isLoaded());
        // Read in a newly opened dialog after the restart, so 3001 is the value the service kept
        // and not leftover text.
        QCOMPARE(content->findChild<QLabel*>("connectionPort")->text(), QStringLiteral("Connection port: 3001"));
        closeAllDialogs(app());
    }

    void linkLossClosesDialogsAndShowsLostConnection() {
        QTRY_COMPARE(route(), AppRoute::veiledAccess);
        chooseMenu(QNTopbarItem::settings);
        QTRY_COMPARE(openDialogCount(app()), 1);
        // Two alerts on top of the settings give a stack of three, so the count of 0 below shows
        // that the whole stack closes and not just its top.
        showAlert(app(), QStringLiteral("first alert"));
        showAlert(app(), QStringLiteral("second alert"));
        QCOMPARE(sim->command("drop").left(2), QStringLiteral("OK"));
        QTRY_COMPARE(openDialogCount(app()), 0);
        auto* loading = window->findChild<LoadingScreen*>();
        QTRY_VERIFY(loading && loading->isVisible());
        QCOMPARE(loading->errorText(),
                 t().error.error_message(t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p));
        shot("loading_lost_connection");
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 10000);
    }

    // A service that takes the link and answers nothing: the boot's first
    // call passes its deadline, which counts as a lost link (its text, and
    // a new boot 5 s later); once the service answers again the boot ends
    // where it did before.
    void hungServiceFailsOverToLostConnectionAndRecovers() {
        QTRY_COMPARE(route(), AppRoute::veiledAccess);
        // Hang comes before drop: the service must already be silent when the window reconnects,
        // or the new boot would simply succeed.
        QCOMPARE(sim->command("hang").left(2), QStringLiteral("OK"));
        const int from = sim->lineCount();
        QCOMPARE(sim->command("drop").left(2), QStringLiteral("OK"));
        // The reboot after the drop asks, and hears nothing.
        QVERIFY(sim->waitForLine("REQ get_service_info", from, 10000));
        const qsizetype asked = sim->indexOf("REQ get_service_info", from);
        QElapsedTimer clock;
        clock.start();
        auto* loading = window->findChild<LoadingScreen*>();
        QTRY_VERIFY(loading && loading->isVisible());
        // Given up at the deadline, the next boot asks again after the pause.
        QVERIFY(sim->waitForLine("REQ get_service_info", asked + 1, 25000));
        const qint64 waited = clock.elapsed();
        // The clock starts when the first request is seen, so the time covers the call's deadline
        // plus the pause of about 5 s before the next boot. A range of 10 to 20 s thus leaves
        // roughly 5 to 15 s for the deadline. Less would mean the window gave up too early, or
        // skipped the pause.
        QVERIFY2(waited >= 10000 && waited < 20000, qPrintable(QString::number(waited)));
        QCOMPARE(loading->errorText(),
                 t().error.error_message(t().error.lost_connection_to_quarneld_service_maybe_it_crashed_p));
        QCOMPARE(sim->command("unhang").left(2), QStringLiteral("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 25000);
    }

    // Has to stay the last test, because the window and its link are gone afterwards.
    void closingTheWindowStopsRoutesThenTheLinkThenExits() {
        QTRY_COMPARE(route(), AppRoute::veiledAccess);
        const int from = sim->lineCount();
        window->close();
        // The window hides at once, while the close sequence goes on behind it and is followed
        // through the log.
        QVERIFY(!window->isVisible());
        QVERIFY(sim->waitForLine("REQ get_all_routes", from));
        QVERIFY(sim->waitForLine("LINK DOWN", from));
        QVERIFY(sim->indexOf("REQ get_all_routes", from) < sim->indexOf("LINK DOWN", from));
        // The list must equal exactly one 0, so a second exit call or another code fails as well.
        QTRY_COMPARE_WITH_TIMEOUT(exitCodes, QList<int>{0}, 5000);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(AppWindowTest)
#include "test_app_window.moc"
