// The sign-in screens of the real window against quarneld-sim: buttons that
// are busy from the press on and send once, single sign-on's wait for the
// browser, and layouts that hold (nothing clipped, nothing moved by an error
// line, the logo centred) at the window's sizes in English and German. With
// QUARNEL_TEST_OUTPUT set, every checked screen is saved there as a PNG.
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "state/auth_provider.h"

#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/layout_centered.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_input.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/screens/auth/auth_screen.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/screens/auth/need_to_upgrade_card.h"
#include "ui/window/main_app.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace quarnel;
using namespace std::chrono_literals;
using quarnel::test::SimProcess;

namespace {

// Plays a user signing in by password, second factor and single sign-on against a simulator, and
// measures the resulting screens in six combinations of language and size. Two kinds of case share
// the helpers: behaviour cases slow the simulator down, press buttons and count the logged
// requests, while layout cases hand a function that reaches a screen to everyVariant, which
// resizes, reaches, measures and saves. Window and app state live for the whole run; the simulator
// is replaced where a case needs a fresh card or other start options. Cases run in declaration
// order, and the last one leaves no service behind.
struct Variant {
    AppLocale locale;
    QSize size;
};

// English and German (longer texts) at the window's two sizes and a small one
// (the window's minimum size bounds it).
const QList<Variant> kVariants{
    {AppLocale::en, {600, 720}}, {AppLocale::de, {600, 720}},  {AppLocale::en, {1200, 720}},
    {AppLocale::de, {1200, 720}}, {AppLocale::en, {420, 560}}, {AppLocale::de, {420, 560}},
};

// The widget's rectangle in window coordinates, so that widgets with different parents can be
// compared. A child at (10, 5) in a card at (90, 100) gives a top left of (100, 105).
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

}  // namespace

// The window, the card and the simulator carry over from case to case, so each case first brings
// the card to the form it needs or restarts the simulator. Helpers that use the test macros return
// only from themselves on failure; callers that must not go on ask QTest::currentTestFailed().
class SignInScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    // May be null: the last case resets it, and both init and cleanupTestCase allow for that.
    std::unique_ptr<SimProcess> sim;
    MyApp* window = nullptr;
    // Filled by the opener set in initTestCase instead of starting a browser. A case that counts
    // entries clears it first.
    QStringList openedUrls;

    AppRoute route() { return state_->router().route; }
    // Null while another screen is showing. The loading screen can take the card away at a
    // restart, so it is looked up anew on each call rather than kept.
    AuthCard* card() {
        auto* screen = window->findChild<AuthScreen*>();
        return screen && screen->isVisible() ? screen->authCard() : nullptr;
    }
    // This and the next helper go straight through card(), so the sign-in screen must be visible
    // before they are called.
    QNInput* input(const char* name) { return card()->findChild<QNInput*>(name); }
    QNButton* button(const char* name) { return card()->findChild<QNButton*>(name); }
    // Replaces the old text and then sends single key presses, so the form reacts as it does to
    // real typing. Some cases rely on that to clear an earlier error.
    void typeInto(QNInput* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // The new process object is made before the old one is destroyed, so callers stop a running
    // simulator first. The result is returned rather than verified here so that the calling case
    // is the one that fails.
    bool startSim(const QStringList& args = {}) {
        sim = std::make_unique<SimProcess>();
        if (sim->start(args, false)) return true;
        qWarning("%s", qPrintable(sim->startError()));
        return false;
    }
    void toSignInForm() {
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
        QTRY_VERIFY(card());
        // Only the single sign-on form is led back. From the second factor form the comparison
        // below fails, so a case that may start there uses toCodeForm or restarts the simulator.
        if (card()->formState() == LoginState::sso) QTest::mouseClick(button("ssoBackLink"), Qt::LeftButton);
        QCOMPARE(card()->formState(), LoginState::password);
    }
    void toCodeForm() {
        QTRY_VERIFY(card());
        // A case that ended on the code form lets the next one start at once, without a second
        // sign-in.
        if (card()->formState() == LoginState::mfa) return;
        toSignInForm();
        typeInto(input("emailInput"), QStringLiteral("bob@quarnel.example"));
        typeInto(input("passwordInput"), QStringLiteral("Veiled-Demo-2"));
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(card()->formState(), LoginState::mfa, 5000);
    }
    // Language and size of `v` (the window's minimum size may bound it); its name.
    QString apply(const Variant& v) {
        // The language goes first, so that the resize lays out the texts that will be measured.
        LocaleSettings::instance().setLocale(v.locale);
        window->resize(v.size);
        QTest::qWait(80);  // layout passes and the scroll area settle
        // Named after the size the window really took, not the one asked for. German at 600 by 720
        // gives "de_600x720".
        return QStringLiteral("%1_%2x%3")
            .arg(v.locale == AppLocale::de ? QStringLiteral("de") : QStringLiteral("en"))
            .arg(window->width())
            .arg(window->height());
    }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        window->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    // What a user would see as broken: a control cut by its parent or by the
    // window, wrapped text shorter than it needs, the content running under
    // the footer while it could scroll, the logo off the centre line.
    void verifyLayout(QWidget* content, const QString& what) {
        QVERIFY2(content, qPrintable(what + ": nothing shown"));
        auto* landing = window->findChild<LayoutCentered*>();
        QScrollArea* scroll = landing->findChild<QScrollArea*>();
        QWidget* viewport = scroll->viewport();
        // The part of the column a user can see: the scroll area's viewport, cut to the window in
        // case it reaches beyond.
        const QRect visible = inWindow(viewport).intersected(window->rect());
        // The content itself comes first, followed by its descendants at every depth.
        const QList<QWidget*> all = QList<QWidget*>{content} + content->findChildren<QWidget*>();
        for (QWidget* w : all) {
            // Asks whether a widget would show if the content did, so parts the form has hidden on
            // purpose are not measured.
            if (!w->isVisibleTo(content) && w != content) continue;
            const QString name = what + ": " + w->metaObject()->className() + " '" + w->objectName() + "'";
            // A geometry is in the parent's coordinates, so it compares directly with the parent's
            // own rectangle. The content is left out here because it is measured against the
            // column further down.
            if (w != content)
                QVERIFY2(w->parentWidget()->rect().contains(w->geometry()),
                         qPrintable(name + " is cut by its parent"));
            // Applies to widgets whose height depends on their width, such as wrapped labels. One
            // that needs 40 pixels at its present width and got 39 has lost part of its last line.
            // Values of zero or less mean there is no such need.
            if (w->hasHeightForWidth() && w->heightForWidth(w->width()) > 0)
                QVERIFY2(w->height() >= w->heightForWidth(w->width()),
                         qPrintable(name + QStringLiteral(" is %1 high, needs %2")
                                              .arg(w->height())
                                              .arg(w->heightForWidth(w->width()))));
            if (auto* b = qobject_cast<QNButton*>(w)) QVERIFY2(!b->isElided(), qPrintable(name + " is elided"));
        }
        // The content is whole inside the scrolled column, no wider than the window.
        QVERIFY2(scroll->widget()->rect().contains(inWindow(content).translated(-inWindow(scroll->widget()).topLeft())),
                 qPrintable(what + ": the content leaves the column"));
        // QRect::right() is the last pixel inside, left plus width minus one. In a window 420 wide
        // the content may therefore reach 419 at most.
        QVERIFY2(inWindow(content).left() >= 0 && inWindow(content).right() < window->width(),
                 qPrintable(what + ": the content is wider than the window"));
        // Scrolled or not, nothing runs under the footer; without scrolling everything is in view.
        QVERIFY2(visible.bottom() < inWindow(landing->footer()).top(),
                 qPrintable(what + ": the column runs under the footer"));
        // A maximum of zero means there is nothing to scroll, so whatever is out of view could not
        // be reached at all.
        if (scroll->verticalScrollBar()->maximum() == 0)
            QVERIFY2(visible.contains(inWindow(content)), qPrintable(what + ": the content is cut by the window"));
        // What the logo draws (not its box) sits on the content's centre line.
        QWidget* logo = scroll->widget()->findChild<QWidget*>(QStringLiteral("landingLogo"));
        QVERIFY(logo);
        const QImage picture = window->grab(inWindow(logo)).toImage();
        // Start values that cross over: a picture without ink keeps right at -1 and left at its
        // full width, which the check after the loop reports as an empty logo.
        int left = picture.width(), right = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The darkest channel decides. (210, 220, 230) counts as ground because its
                // smallest value is above 200, while a bright yellow (255, 255, 0) counts as ink
                // because its blue is 0.
                if (std::min({c.red(), c.green(), c.blue()}) > 200) continue;  // the white ground
                left = std::min(left, x);
                right = std::max(right, x);
            }
        QVERIFY2(right > left, qPrintable(what + ": the logo draws nothing"));
        // The one is added because right is the last inked pixel, not the edge after it. Ink from
        // 10 to 49 has its middle at (10 + 49 + 1) / 2 = 30; with the logo box at 270 that is 300,
        // the centre of a content 600 wide starting at 0.
        const qreal inkCentre = inWindow(logo).left() + (left + right + 1) / 2.0;
        const qreal contentCentre = inWindow(content).left() + content->width() / 2.0;
        // Two pixels either way are allowed, which leaves room for rounding and soft edges.
        QVERIFY2(std::abs(inkCentre - contentCentre) <= 2,
                 qPrintable(what + QStringLiteral(": the logo is %1 px off centre").arg(inkCentre - contentCentre)));
    }

    // Every variant of the screen `reach` leads to, checked and saved.
    void everyVariant(const QString& screen, const std::function<QWidget*()>& reach) {
        for (const Variant& v : kVariants) {
            const QString name = apply(v);
            // Called after the language and size are set and once per variant, so it must work
            // from the state its previous call left. It returns the widget to measure, or null if
            // there is none.
            QWidget* content = reach();
            // A failure inside the function ends only the function, so the loop has to ask for it
            // before measuring.
            if (QTest::currentTestFailed()) return;
            QTest::qWait(50);
            verifyLayout(content, screen + " " + name);
            if (QTest::currentTestFailed()) return;
            shot(screen + "_" + name);
        }
        // The cases that follow expect English and the normal window size.
        LocaleSettings::instance().setLocale(AppLocale::en);
        window->resize(MyApp::kWidth, MyApp::kHeight);
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        test::startWindowTest();
        // Set before any single sign-on starts. The short delay makes polling visible quickly and
        // lets a wait of 500 ms stand for five polls.
        AuthProvider::setSsoPollDelay(100ms);
        setScreenUrlOpener([this](const QString& url) {
            openedUrls << url;
            return true;
        });
        // Started without a signed-in user, so the window comes up on the sign-in screen.
        QVERIFY(startSim());
        state_ = test::makeWindowState();
        window = new MyApp(*state_);
        window->desktop()->setExitFunction([](int) {});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        toSignInForm();
    }

    void cleanupTestCase() {
        if (sim) sim->stop();
        // The window refers to the app state and therefore goes first.
        delete window;
        state_.reset();
    }

    // Runs before each case and each data row, so a delay set by one does not slow down the next.
    // It is skipped when no simulator is running to take the command.
    void init() {
        if (sim && sim->running()) sim->command(QStringLiteral("latency 0"));
    }

    // The press shows its work at once; a double click and Enter on top send one request.
    void mainButtonsAreBusyAtOnceAndSendOnce() {
        toSignInForm();
        // Keeps the request under way long enough for the extra presses below to arrive while it
        // is still unanswered.
        QCOMPARE(sim->command(QStringLiteral("latency 400")).left(2), QStringLiteral("OK"));
        typeInto(input("emailInput"), QStringLiteral("alice@quarnel.example"));
        typeInto(input("passwordInput"), QStringLiteral("wrong"));
        const qsizetype from = sim->lineCount();
        QNButton* login = button("loginButton");
        QTest::mouseClick(login, Qt::LeftButton);
        // No event loop turn yet: the same frame as the press.
        QVERIFY(login->isLoading());
        QVERIFY(login->findChild<QNLoadingIcon*>()->isVisibleTo(login));
        // Sent while the first request is still open: two more presses, then Enter from the
        // password field, which also submits the form.
        QTest::mouseDClick(login, Qt::LeftButton);
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(card()->errorText().value_or(QString()), t().error.incorrect_email_or_password,
                                  5000);
        QVERIFY(!login->isLoading());
        // Counted after the answer has been shown, from the position noted before the first press.
        // Four ways of submitting must leave one request.
        QCOMPARE(sim->count(QStringLiteral("REQ do_platform_user_login"), from), 1);

        // The second factor's OK, the same way.
        typeInto(input("emailInput"), QStringLiteral("bob@quarnel.example"));
        typeInto(input("passwordInput"), QStringLiteral("Veiled-Demo-2"));
        QTest::mouseClick(login, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(card()->formState(), LoginState::mfa, 5000);
        typeInto(input("codeInput"), QStringLiteral("000000"));
        const qsizetype codeFrom = sim->lineCount();
        // This button belongs to the code form, so it is fetched only after that form is up.
        QNButton* ok = button("mfaOkButton");
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(ok->isLoading());
        QTest::mouseDClick(ok, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(card()->errorText().value_or(QString()),
                                  t().landing_page.mfa.invalid_code_please_try_again, 5000);
        QCOMPARE(sim->count(QStringLiteral("REQ do_platform_user_response_mfa"), codeFrom), 1);
    }

    void secondFactorLeadsBackToThePassword_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("link") << QStringLiteral("link");
        QTest::newRow("Escape in the code field") << QStringLiteral("escape in field");
        QTest::newRow("Escape on OK") << QStringLiteral("escape on OK");
    }

    // The code form leads back to the password form: the code typed goes, the
    // second factor asked for is dropped, and the next sign-in asks anew.
    void secondFactorLeadsBackToThePassword() {
        QFETCH(QString, way);
        toCodeForm();
        if (QTest::currentTestFailed()) return;
        typeInto(input("codeInput"), QStringLiteral("135"));
        // Makes sure there is a pending second factor to drop; otherwise the opposite check after
        // going back would mean nothing.
        QVERIFY(state_->auth().secondFactorPending());
        QNButton* back = button("mfaBackLink");
        QVERIFY(back->isVisible());
        QCOMPARE(back->text(), t().landing_page.mfa.back_to_signin);
        if (way == QLatin1String("link")) {
            QTest::mouseClick(back, Qt::LeftButton);
        } else if (way == QLatin1String("escape in field")) {
            QTest::keyClick(input("codeInput")->lineEdit(), Qt::Key_Escape);
        } else {
            // Moves the focus out of the code field first, so the key reaches the form by way of
            // another widget.
            button("mfaOkButton")->setFocus();
            QTest::keyClick(button("mfaOkButton"), Qt::Key_Escape);
        }
        // No waiting here: going back needs no answer from the service, so the form has to change
        // within the key press or click.
        QCOMPARE(card()->formState(), LoginState::password);
        QVERIFY(!state_->auth().secondFactorPending());
        QVERIFY(card()->codeField()->text().isEmpty());
        QVERIFY(!card()->errorText());
        QVERIFY(!back->isVisible());
        QCOMPARE(card()->emailField()->text(), QStringLiteral("bob@quarnel.example"));
        // Retried, unlike the checks before it, because the focus may arrive only after an event
        // loop turn.
        QTRY_COMPARE(QApplication::focusWidget(), input("emailInput")->lineEdit());
        QCOMPARE(route(), AppRoute::signin);

        // Signing in again asks for a code again, with an empty field.
        const qsizetype from = sim->lineCount();
        // Neither field is typed into again, so this also shows that email and password were both
        // kept. The case ends on the code form, where the next data row begins.
        QTest::mouseClick(button("loginButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(card()->formState(), LoginState::mfa, 5000);
        QCOMPARE(sim->count(QStringLiteral("REQ do_platform_user_login"), from), 1);
        QVERIFY(card()->codeField()->text().isEmpty());
        QVERIFY(state_->auth().secondFactorPending());
    }

    // While a code is being checked its answer decides: no way back under it.
    void noWayBackWhileACodeIsChecked() {
        toCodeForm();
        if (QTest::currentTestFailed()) return;
        // The answer takes 600 ms, which leaves time to try both ways back while the code is still
        // being checked.
        auto slow = sim->latency(600);
        QVERIFY(slow.ok());
        typeInto(input("codeInput"), QStringLiteral("000000"));
        QTest::keyClick(input("codeInput")->lineEdit(), Qt::Key_Return);
        QVERIFY(card()->isLoading());
        QNButton* back = button("mfaBackLink");
        QVERIFY(!back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        // The link is disabled, but Escape goes through the code field, so the form has to refuse
        // it separately.
        QTest::keyClick(input("codeInput")->lineEdit(), Qt::Key_Escape);
        QCOMPARE(card()->formState(), LoginState::mfa);
        QTRY_COMPARE_WITH_TIMEOUT(card()->errorText().value_or(QString()),
                                  t().landing_page.mfa.invalid_code_please_try_again, 5000);
        QVERIFY(back->isEnabled());
        // A refused code stays in the field for correction; only leaving the form empties it.
        QCOMPARE(card()->codeField()->text(), QStringLiteral("000000"));
        // With the answer in, the way back is open again.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(card()->formState(), LoginState::password);
        QVERIFY(!card()->errorText());
    }

    // The browser is asked to finish: the form says so and offers Cancel, which
    // stops polling and shows the single-sign-on form again with the email kept.
    void singleSignOnWaitsForTheBrowserUntilCancelled() {
        // Stopping the service takes the window off the sign-in screen, and the new process brings
        // it back in its starting state.
        sim->stop();  // a fresh card
        QVERIFY(startSim());
        toSignInForm();
        QTest::mouseClick(button("useSsoLink"), Qt::LeftButton);
        typeInto(input("ssoEmailInput"), QStringLiteral("carol@northwind.example"));
        const qsizetype from = sim->lineCount();
        openedUrls.clear();
        QTest::mouseClick(button("ssoLoginButton"), Qt::LeftButton);
        // Busy from the press on, before the service has answered with anything to open in the
        // browser.
        QVERIFY(button("ssoLoginButton")->isLoading());
        QTRY_VERIFY(card()->isWaitingForBrowser());
        QCOMPARE(openedUrls.size(), 1);
        auto* text = card()->findChild<QLabel*>(QStringLiteral("ssoWaitText"));
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), t().landing_page.sso.finish_signing_in_in_your_browser);
        QVERIFY(!input("ssoEmailInput")->isVisible());
        // The link that normally leads back serves as Cancel during the wait, so the same object
        // name is pressed for both.
        QCOMPARE(button("ssoBackLink")->text(), t().common.cancel);
        // Polling must have begun before the cancel, or the unchanged count below could simply be
        // zero against zero.
        QVERIFY(sim->waitForLine(QStringLiteral("REQ do_platform_user_sso_get_token"), from));

        QTest::mouseClick(button("ssoBackLink"), Qt::LeftButton);
        QCOMPARE(card()->formState(), LoginState::password);
        QVERIFY(!card()->isLoading());
        QVERIFY(!card()->isWaitingForBrowser());
        QVERIFY(!text->isVisible());
        // Taken right after the cancel. If polling went on, this number would have grown by the
        // time it is read again.
        const int polls = sim->count(QStringLiteral("REQ do_platform_user_sso_get_token"), from);
        QTest::qWait(500);  // five poll delays
        QCOMPARE(sim->count(QStringLiteral("REQ do_platform_user_sso_get_token"), from), polls);
        QCOMPARE(route(), AppRoute::signin);
    }

    // A new attempt does not keep showing the last one's error while it runs.
    void newSingleSignOnAttemptClearsTheLastError() {
        QTRY_VERIFY(card());
        // Works from either form, depending on where the card was left.
        if (card()->formState() != LoginState::sso) QTest::mouseClick(button("useSsoLink"), Qt::LeftButton);
        typeInto(input("ssoEmailInput"), QStringLiteral("alice@quarnel.example"));
        QTest::mouseClick(button("ssoLoginButton"), Qt::LeftButton);
        QTRY_COMPARE(card()->errorText().value_or(QString()),
                     t().landing_page.sso.your_email_is_not_configured_to_use_sso);
        // Holds the next answer back for a while, so the form can be looked at with the new
        // request still running.
        QCOMPARE(sim->command(QStringLiteral("latency 300")).left(2), QStringLiteral("OK"));
        typeInto(input("ssoEmailInput"), QStringLiteral("carol@northwind.example"));
        QVERIFY(card()->errorText());  // typing here keeps it
        QTest::mouseClick(button("ssoLoginButton"), Qt::LeftButton);
        QVERIFY(!card()->errorText());
        // The stored error and the label are checked separately, since clearing one does not prove
        // that the other followed.
        QVERIFY(card()->findChild<QLabel*>(QStringLiteral("authError"))->isHidden());
        QTRY_VERIFY(card()->isWaitingForBrowser());
        QTest::mouseClick(button("ssoBackLink"), Qt::LeftButton);
        QVERIFY(!card()->errorText());
        QCOMPARE(card()->formState(), LoginState::password);
    }

    // The error line has its room before it shows: no field, button or link moves.
    void anErrorLineMovesNothing() {
        toSignInForm();
        for (const Variant& v : kVariants) {
            const QString name = apply(v);
            typeInto(input("emailInput"), QStringLiteral("alice@quarnel.example"));
            typeInto(input("passwordInput"), QStringLiteral("wrong"));  // clears an earlier error
            QTest::qWait(50);
            QVERIFY(!card()->errorText());
            // Object names of what must stay put. The same order is used for the rectangles noted
            // before and compared after.
            const QStringList names{"emailInput", "passwordInput", "loginButton", "signUpLink", "useSsoLink"};
            QList<QRect> before;
            for (const QString& n : names) before << inWindow(card()->findChild<QWidget*>(n));
            const QRect cardBefore = inWindow(card());
            QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
            // Any error will do here; what it says is checked in other cases.
            QTRY_VERIFY(card()->errorText());
            QTest::qWait(50);
            // The card is compared as well, because a card that grew while staying centred would
            // shift as a whole.
            QCOMPARE(inWindow(card()), cardBefore);
            for (int i = 0; i < names.size(); ++i)
                QVERIFY2(inWindow(card()->findChild<QWidget*>(names[i])) == before[i],
                         qPrintable(name + ": " + names[i] + " moved"));
        }
        LocaleSettings::instance().setLocale(AppLocale::en);
        window->resize(MyApp::kWidth, MyApp::kHeight);
    }

    void signInFormWithAnErrorFits() {
        toSignInForm();
        everyVariant(QStringLiteral("signin_error"), [this]() -> QWidget* {
            typeInto(input("emailInput"), QStringLiteral("alice@quarnel.example"));
            typeInto(input("passwordInput"), QStringLiteral("wrong"));
            QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
            // The macro contains a plain return, which does not compile in a function that returns
            // a widget. The inner lambda gives it a void function to leave; everyVariant then
            // notices the failure.
            [&] { QTRY_COMPARE(card()->errorText().value_or(QString()), t().error.incorrect_email_or_password); }();
            return card();
        });
    }

    void secondFactorFormFits() {
        toSignInForm();
        typeInto(input("emailInput"), QStringLiteral("bob@quarnel.example"));
        typeInto(input("passwordInput"), QStringLiteral("Veiled-Demo-2"));
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(card()->formState(), LoginState::mfa);
        // A wrong code leaves the form open, so the same refusal can be produced again in each
        // variant. Each pass types the code anew and is measured with the error line showing.
        everyVariant(QStringLiteral("second_factor"), [this]() -> QWidget* {
            typeInto(input("codeInput"), QStringLiteral("000000"));
            QTest::keyClick(input("codeInput")->lineEdit(), Qt::Key_Return);
            [&] {
                QTRY_COMPARE(card()->errorText().value_or(QString()),
                             t().landing_page.mfa.invalid_code_please_try_again);
            }();
            // The OK button is whole inside the card.
            QNButton* ok = button("mfaOkButton");
            // The general check compares a widget with its direct parent only. Mapping the button
            // to the card also catches a parent that itself sticks out.
            [&] { QVERIFY(card()->rect().contains(QRect(ok->mapTo(card(), QPoint(0, 0)), ok->size()))); }();
            return card();
        });
    }

    void singleSignOnWaitFits() {
        sim->stop();
        QVERIFY(startSim());
        toSignInForm();
        QTest::mouseClick(button("useSsoLink"), Qt::LeftButton);
        typeInto(input("ssoEmailInput"), QStringLiteral("carol@northwind.example"));
        // It never completes while the screens are checked.
        QCOMPARE(sim->command(QStringLiteral("answer-always do_platform_user_sso_get_token {}")).left(2),
                 QStringLiteral("OK"));
        // Measured on the single sign-on form before the press, to compare with the card once the
        // wait has replaced the field.
        const int height = card()->height();
        QTest::mouseClick(button("ssoLoginButton"), Qt::LeftButton);
        QTRY_VERIFY(card()->isWaitingForBrowser());
        QTest::qWait(50);
        QCOMPARE(card()->height(), height);  // the wait takes the form's room
        // Nothing has to be reached again: the wait stays up across all variants, so its texts
        // must follow each language change in place.
        everyVariant(QStringLiteral("sso_wait"), [this]() -> QWidget* { return card(); });
        QTest::mouseClick(button("ssoBackLink"), Qt::LeftButton);
        sim->command(QStringLiteral("clear"));
    }

    void upgradeNoticeFits() {
        sim->stop();
        // A latest version far above the running one makes the window show the upgrade notice on
        // the sign-in screen.
        QVERIFY(startSim({"--latest-version", "99.0.0"}));
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
        QTRY_VERIFY(window->findChild<NeedToUpgradeCard*>());
        everyVariant(QStringLiteral("upgrade"), [this]() -> QWidget* { return window->findChild<NeedToUpgradeCard*>(); });
    }

    // The card of a missing service shows its whole text, the last line too.
    void serviceMissingCardFits() {
        sim->stop();
        // No service is left after this, which is why the case stands last. Any case added behind
        // it would have to start a simulator first.
        sim.reset();
        auto* loading = window->findChild<LoadingScreen*>();
        // The text is part of the condition because the screen may first show another reason, such
        // as the lost link, before a failed connection attempt changes it.
        QTRY_VERIFY_WITH_TIMEOUT((loading = window->findChild<LoadingScreen*>()) &&
                                     loading->errorText() ==
                                         t().error.error_message(QuarnelApplication::cannotConnectText()),
                                 5000);
        everyVariant(QStringLiteral("service_missing"), [this]() -> QWidget* {
            auto* screen = window->findChild<LoadingScreen*>();
            // A missing screen becomes null, which verifyLayout reports as nothing shown instead
            // of crashing. The lookup is repeated for each variant, as the screen could have been
            // rebuilt in between.
            return screen ? screen->findChild<QWidget*>(QStringLiteral("loadingContent")) : nullptr;
        });
    }
};

QUARNEL_TEST_WIDGETS_MAIN(SignInScreensTest)
#include "test_sign_in_screens.moc"
