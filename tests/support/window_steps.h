/*
 * Drives the app's main window with simulated clicks and key presses while a simulator process
 * plays the service behind it. The steps build on one another: reachServices() goes through
 * reachPrivacy(), that through reachSignedIn(), and that, unless a session or a pending second
 * factor exists, through reachPasswordForm(). They look at the current route and form first, so
 * one window can be led from screen to screen in one run. Qt Test's macros return only from the
 * function they stand in, so the reach steps ask QTest::currentTestFailed() after calling one
 * another and stop there.
 */
#pragma once

// Steps that bring the real main window, against quarneld-sim, to each of its
// screens and dialogs. Header only: the window tests that use it link the
// window library and the simulator process already.

#include "support/sim_process.h"

#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/app_state.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_input.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/screens/auth/auth_screen.h"
#include "ui/screens/veiled_service/service_card.h"
#include "ui/screens/veiled_service/veiled_service_page.h"
#include "ui/window/main_app.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

namespace quarnel::test {

// The test must set `window` before it calls a step, since the accessors use it unchecked. The
// simulator need not be started beforehand: reachPasswordForm() does that when none is held.
class WindowSteps {
public:
    // The screens and dialogs that reach() knows.
    static QStringList screens() {
        // reach() compares these names as strings, so a name added here needs a branch there too.
        // Without one, reach() signs in and leaves root null.
        return {QStringLiteral("loading"),        QStringLiteral("upgrade"),     QStringLiteral("signin.password"),
                QStringLiteral("signin.error"),   QStringLiteral("signin.mfa"),  QStringLiteral("signin.sso"),
                QStringLiteral("privacy"),        QStringLiteral("customize"),   QStringLiteral("services"),
                QStringLiteral("menu"),           QStringLiteral("settings"),    QStringLiteral("restart"),
                QStringLiteral("language"),       QStringLiteral("logs"),        QStringLiteral("select"),
                QStringLiteral("serviceinfo"),    QStringLiteral("alert")};
    }

    // Not owned; the window has to outlive the calls made here.
    MyApp* window = nullptr;
    // Null means that no simulator is held, which makes the next reachPasswordForm() start one.
    std::unique_ptr<SimProcess> sim;
    // Arguments of the last startSim(). reachPasswordForm() compares them with the ones it is
    // given and keeps the simulator only when they are equal, so after "upgrade" the next plain
    // sign-in gets a new process.
    QStringList simArgs;
    // When set, reachPrivacy() (and the screens reached through it) also shows the map
    // (true, the wide window) or hides it (false); unset leaves the width alone.
    std::optional<bool> wide;

    MainApp* app() const { return window->mainApp(); }
    AppRoute route() const { return window->state().router().route; }
    // Null while the sign-in screen is hidden, even if its widget still exists; callers wait for
    // it to become non-null before they use the form.
    AuthCard* card() const {
        auto* screen = window->findChild<AuthScreen*>();
        return screen && screen->isVisible() ? screen->authCard() : nullptr;
    }
    // Needs a visible card that holds an input of this name; neither lookup is checked for null.
    QLineEdit* edit(const char* name) const { return card()->findChild<QNInput*>(name)->lineEdit(); }
    template <typename T = QNButton>
    static T* find(QWidget* in, const char* name) {
        // A null parent gives null, so the result of another lookup can be passed straight in. The
        // type counts as well as the name: a child that is not a T is not found.
        return in ? in->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    void activate() {
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
    }
    bool startSim(const QStringList& args) {
        // The old process is stopped before a new one is created, so that two never run side by
        // side.
        if (sim) sim->stop();
        sim = std::make_unique<SimProcess>();
        simArgs = args;
        if (sim->start(args)) return true;
        qWarning("%s", qPrintable(sim->startError()));
        return false;
    }
    void stopSim() {
        if (sim) sim->stop();
        // Dropping the object matters as much as stopping it: with `sim` null, reachPasswordForm()
        // starts afresh even if simArgs matches.
        sim.reset();
    }
    void setLanguage(const QString& code) {
        // Nothing changes and no time is spent when the language is already set. Otherwise the
        // wait below runs the event loop for 60 ms, so that queued updates are handled before the
        // caller looks at the window.
        if (languageCode(LocaleSettings::instance().currentLocale()) == code) return;
        LocaleSettings::instance().setLocaleRaw(code);
        QTest::qWait(60);
    }
    // Leaves the bare main window: reach() relies on this, because its later checks expect the
    // first dialog opened to bring the count to exactly 1.
    void closeEverything() {
        if (app()->topbar() && app()->topbar()->menu()) app()->topbar()->menu()->close();
        closeAllDialogs(app());
        if (auto* bar = DialogHost::of(app())->alertBar(); bar->isShowing()) bar->dismiss();
        activate();
    }
    // Opens the account menu and clicks one entry. It returns right after the click, so the caller
    // has to wait for the effect, be it a dialog or a new route.
    void chooseMenu(QNTopbarItem item) {
        QTest::mouseClick(app()->topbar()->accountButton(), Qt::LeftButton);
        QTRY_VERIFY(app()->topbar()->menu());
        QTest::mouseClick(app()->topbar()->menu()->entry(item), Qt::LeftButton);
    }

    // The sign-in card's password form with a simulator started by `args`.
    void reachPasswordForm(const QStringList& args = {}) {
        // A running simulator is reused if its arguments match, which keeps moves between screens
        // quick.
        if (!sim || simArgs != args) QVERIFY2(startSim(args), "quarneld-sim did not start");
        // A signed-in window shows no card, so it signs out by the menu first.
        if (route() == AppRoute::veiledAccess || route() == AppRoute::veiledServices) {
            chooseMenu(QNTopbarItem::signOut);
            activate();
        }
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
        // With arguments the sign-in route is all that is promised: under "--latest-version" the
        // caller looks for the upgrade card instead, and waiting for a password form would be
        // wrong.
        if (!args.isEmpty()) return;
        QTRY_VERIFY_WITH_TIMEOUT(card(), 5000);
        sim->command(QStringLiteral("latency 0"));
        if (card()->formState() == LoginState::sso) QTest::mouseClick(find(card(), "ssoBackLink"), Qt::LeftButton);
        if (card()->formState() == LoginState::mfa) {
            QVERIFY(startSim(args));  // a fresh boot drops the pending second factor
            QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(card(), 5000);
        }
        QTRY_COMPARE(card()->formState(), LoginState::password);
        // An earlier step such as "signin.error" may have left text here, and keyClicks() would
        // add to it.
        edit("emailInput")->clear();
        edit("passwordInput")->clear();
    }
    void reachSignedIn() {
        if (route() == AppRoute::veiledAccess || route() == AppRoute::veiledServices) return;
        // A card that waits for the second factor is carried on with its code, so after
        // "signin.mfa" the same account gets signed in. In other cases the password form is filled
        // from the start. Testing card() first keeps formState() from being called on null.
        if (!card() || card()->formState() != LoginState::mfa) {
            reachPasswordForm();
            if (QTest::currentTestFailed()) return;
            QTest::keyClicks(edit("emailInput"), QStringLiteral("alice@quarnel.example"));
            QTest::keyClicks(edit("passwordInput"), QStringLiteral("Veiled-Demo-1"));
            QTest::keyClick(edit("passwordInput"), Qt::Key_Return);
        } else {
            QTest::keyClicks(edit("codeInput"), QStringLiteral("246810"));
            QTest::keyClick(edit("codeInput"), Qt::Key_Return);
        }
        // Both ways of signing in end on this route, which the steps after this one take as their
        // starting point.
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 8000);
        activate();
    }
    void reachPrivacy() {
        reachSignedIn();
        if (QTest::currentTestFailed()) return;
        if (route() != AppRoute::veiledAccess)
            QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Access")), Qt::LeftButton);
        QTRY_COMPARE(route(), AppRoute::veiledAccess);
        QTRY_VERIFY(window->findChild<QNButton*>(QStringLiteral("connectButton")));
        if (!wide) return;
        auto* mapButton = window->findChild<QNButton*>(QStringLiteral("mapButton"));
        QTRY_VERIFY(mapButton && mapButton->isVisible());
        // The map button toggles, so it is clicked only if the width is on the wrong side of 800.
        // At 1000 wide with `wide` false, true differs from false and the click follows; at
        // exactly 800 the window counts as narrow and is left as it is.
        if ((window->width() > 800) != *wide) QTest::mouseClick(mapButton, Qt::LeftButton);
        QTRY_COMPARE(window->width() > 800, *wide);
    }
    void reachServices() {
        reachPrivacy();
        if (QTest::currentTestFailed()) return;
        QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Services")), Qt::LeftButton);
        QTRY_COMPARE(route(), AppRoute::veiledServices);
        // The page can be there before its cards are, and "serviceinfo" takes the first card
        // without a check, so this waits for at least one.
        QTRY_VERIFY(window->findChild<VeilServLeft*>() && !window->findChild<VeilServLeft*>()->cards().isEmpty());
    }

    // The widget that shows the screen reached last: the window, a dialog,
    // the account menu or the alert bar; none when it could not be reached.
    QWidget* root = nullptr;

    // Brings the window to `screen` (one of screens()) and sets root.
    void reach(const QString& screen) {
        // Cleared first, so that a macro that returns early leaves null and the caller can tell
        // that the screen was not reached.
        root = nullptr;
        closeEverything();
        if (screen == QLatin1String("loading")) {
            stopSim();
            QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::loading, 5000);
            root = window;
            return;
        }
        if (screen == QLatin1String("upgrade")) {
            reachPasswordForm({QStringLiteral("--latest-version"), QStringLiteral("99.0.0")});
            if (QTest::currentTestFailed()) return;
            QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QWidget*>(QStringLiteral("needToUpgradeCard")), 5000);
            root = window;
            return;
        }
        // "signin.password" has no branch of its own below, since reachPasswordForm() already ends
        // on that form.
        if (screen.startsWith(QLatin1String("signin."))) {
            reachPasswordForm();
            if (QTest::currentTestFailed()) return;
            if (screen == QLatin1String("signin.sso")) {
                QTest::mouseClick(find(card(), "useSsoLink"), Qt::LeftButton);
                QTRY_COMPARE(card()->formState(), LoginState::sso);
            } else if (screen == QLatin1String("signin.mfa")) {
                QTest::keyClicks(edit("emailInput"), QStringLiteral("bob@quarnel.example"));
                QTest::keyClicks(edit("passwordInput"), QStringLiteral("Veiled-Demo-2"));
                QTest::keyClick(edit("passwordInput"), Qt::Key_Return);
                QTRY_COMPARE_WITH_TIMEOUT(card()->formState(), LoginState::mfa, 5000);
            } else if (screen == QLatin1String("signin.error")) {
                QTest::keyClicks(edit("emailInput"), QStringLiteral("alice@quarnel.example"));
                QTest::keyClicks(edit("passwordInput"), QStringLiteral("wrong"));
                QTest::keyClick(edit("passwordInput"), Qt::Key_Return);
                QTRY_VERIFY_WITH_TIMEOUT(!find(card(), "loginButton")->isLoading(), 5000);
                QTest::qWait(100);
            }
            root = window;
            return;
        }
        if (screen == QLatin1String("privacy") || screen == QLatin1String("customize")) {
            reachPrivacy();
            if (QTest::currentTestFailed()) return;
            if (screen == QLatin1String("customize")) {
                auto* customize = window->findChild<QNButton*>(QStringLiteral("customizeNodes"));
                if (customize && customize->isVisible()) QTest::mouseClick(customize, Qt::LeftButton);
                // Without such a button the check passes at once; one that was clicked has to
                // disappear first.
                QTRY_VERIFY(!customize || !customize->isVisible());
            }
            root = window;
            return;
        }
        if (screen == QLatin1String("services")) {
            reachServices();
            if (!QTest::currentTestFailed()) root = window;
            return;
        }
        // Everything from here on needs a session. "select" and "serviceinfo" go on to a
        // particular page, while the others work from either page.
        reachSignedIn();
        if (QTest::currentTestFailed()) return;
        if (screen == QLatin1String("menu")) {
            QTest::mouseClick(app()->topbar()->accountButton(), Qt::LeftButton);
            QTRY_VERIFY(app()->topbar()->menu() && app()->topbar()->menu()->isVisible());
            root = app()->topbar()->menu();
            return;
        }
        if (screen == QLatin1String("settings") || screen == QLatin1String("restart")) {
            chooseMenu(QNTopbarItem::settings);
            QTRY_COMPARE(openDialogCount(app()), 1);
            QTest::qWait(100);  // the settings body reads the service's configuration
            if (screen == QLatin1String("restart")) {
                // The switch is looked up as a QAbstractButton because find() looks for a QNButton
                // by default. Clicking it opens a second dialog over the settings, hence the count
                // of 2, and root becomes the upper one.
                QTest::mouseClick(find<QAbstractButton>(topmostDialog(app()), "enableDebugLog"), Qt::LeftButton);
                QTRY_COMPARE(openDialogCount(app()), 2);
            }
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("language") || screen == QLatin1String("logs")) {
            chooseMenu(screen == QLatin1String("logs") ? QNTopbarItem::reportBug : QNTopbarItem::changeLanguage);
            QTRY_COMPARE(openDialogCount(app()), 1);
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("select")) {
            reachPrivacy();
            if (QTest::currentTestFailed()) return;
            QTest::mouseClick(window->findChild<QNButton*>(QStringLiteral("selectTargetCountry")), Qt::LeftButton);
            QTRY_COMPARE(openDialogCount(app()), 1);
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("serviceinfo")) {
            reachServices();
            if (QTest::currentTestFailed()) return;
            QTest::mouseClick(window->findChild<VeilServLeft*>()->cards().first()->infoButton(), Qt::LeftButton);
            QTRY_COMPARE(openDialogCount(app()), 1);
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("alert")) {
            AlertBar* bar = DialogHost::of(app())->alertBar();
            // A minute on screen keeps the bar from vanishing while the test looks at it;
            // closeEverything() dismisses it at the next reach().
            bar->setDisplayTime(std::chrono::seconds(60));
            showAlert(app(), t().error.error_message(QStringLiteral("Tunnel refused")));
            QTRY_VERIFY(bar->isShowing());
            root = bar;
            return;
        }
        return;
    }
};

}  // namespace quarnel::test
