// The window from the keyboard, end to end against quarneld-sim: the caret
// starts in each form's first field, Tab follows reading order, focus and
// scroll survive route events, and a long user name keeps the window's width.

#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_input.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/screens/auth/auth_screen.h"
#include "ui/screens/veiled_service/service_card.h"
#include "ui/screens/veiled_service/veiled_service_page.h"
#include "ui/window/main_app.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using namespace std::chrono_literals;
using quarnel::test::SimProcess;

namespace {

// 200 characters, with markup and an ampersand that must stay text.
QString longName() { return QStringLiteral("<b>Maximiliana</b> Wolfeschlegel & Sons ").repeated(6).left(200); }

QString describe(QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    QString name = w->objectName();
    if (name.isEmpty() && w->parentWidget()) name = w->parentWidget()->objectName() + QStringLiteral("/*");
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), name,
                                               w->accessibleName());
}

}  // namespace

class KeyboardFocusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    std::unique_ptr<SimProcess> sim;
    MyApp* window = nullptr;
    QTemporaryDir scenarioDir;

    MainApp* app() { return window->mainApp(); }
    AppRoute route() { return state_->router().route; }
    AuthCard* card() {
        auto* screen = window->findChild<AuthScreen*>();
        return screen && screen->isVisible() ? screen->authCard() : nullptr;
    }
    QLineEdit* edit(const char* input) { return card()->findChild<QNInput*>(input)->lineEdit(); }
    QNButton* button(QWidget* in, const char* name) { return in->findChild<QNButton*>(name); }

    bool startSim(const QStringList& args = {}) {
        if (sim) sim->stop();
        sim = std::make_unique<SimProcess>();
        if (sim->start(args)) return true;
        qWarning("%s", qPrintable(sim->startError()));
        return false;
    }
    // Keeps the offscreen window active, as a user's window would be.
    void activate() {
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
    }
    void signIn(const QString& email, const QString& password) {
        QTRY_VERIFY(card());
        QTest::keyClicks(edit("emailInput"), email);
        QTest::keyClicks(edit("passwordInput"), password);
        QTest::keyClick(edit("passwordInput"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 5000);
    }
    void signOut() {
        QTest::mouseClick(app()->topbar()->accountButton(), Qt::LeftButton);
        QTRY_VERIFY(app()->topbar()->menu());
        QTest::mouseClick(app()->topbar()->menu()->entry(QNTopbarItem::signOut), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 5000);
        activate();
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        test::startWindowTest();
        setScreenUrlOpener([](const QString&) { return true; });
        QVERIFY2(startSim(), "quarneld-sim did not start");
        state_ = test::makeWindowState();
        window = new MyApp(*state_);
        window->show();
        activate();
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
    }

    void cleanupTestCase() {
        if (sim) sim->stop();
        delete window;
        state_.reset();
    }

    // The caret is in the first field of each form as it comes in; nobody
    // has to click before typing.
    void caretStartsInEachFormsFirstField() {
        QTRY_VERIFY(card());
        QTRY_COMPARE(QApplication::focusWidget(), edit("emailInput"));

        QTest::mouseClick(button(card(), "useSsoLink"), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), edit("ssoEmailInput"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(card(), "ssoBackLink"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(card()->formState(), LoginState::password);
        QTRY_COMPARE(QApplication::focusWidget(), edit("emailInput"));

        // Typed straight away: the password form asks for the second factor.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bob@quarnel.example"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Veiled-Demo-2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(card()->formState(), LoginState::mfa, 5000);
        QTRY_COMPARE(QApplication::focusWidget(), edit("codeInput"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("246810"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 5000);
        signOut();
        // A new card: the caret is back in the email field.
        QTRY_VERIFY(card());
        QTRY_COMPARE(QApplication::focusWidget(), edit("emailInput"));
    }

    // Tab goes through the sign-in screen as it reads, top to bottom, left to
    // right, and stops only on controls that are shown.
    void tabFollowsReadingOrderOnTheSignInScreen() {
        QTRY_VERIFY(card());
        edit("emailInput")->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> expected{
            edit("emailInput"),          edit("passwordInput"),         button(card(), "loginButton"),
            button(card(), "signUpLink"), button(card(), "forgotPasswordLink"), button(card(), "useSsoLink"),
            window->findChild<QNButton*>(QStringLiteral("changeLanguageLink")),
        };
        QList<QWidget*> seen{QApplication::focusWidget()};
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
        }
        QStringList got;
        for (QWidget* w : seen) got << describe(w);
        // One full turn: every stop is expected, shown and sized, and the
        // turn ends where it began.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(seen[i] == expected[i], qPrintable(got.join(QStringLiteral("\n -> "))));
        QVERIFY2(seen.last() == expected.first(), qPrintable(got.join(QStringLiteral("\n -> "))));
        for (QWidget* w : seen) QVERIFY(w->isVisible() && !w->size().isEmpty());
    }

    // On the services screen a focused card button keeps the focus while the
    // tunnels change, and the list keeps its scroll position.
    void servicesKeepFocusAndScrollAcrossRouteEvents() {
        signIn(QStringLiteral("alice@quarnel.example"), QStringLiteral("Veiled-Demo-1"));
        QWidget* services = app()->sidebar()->entry(QStringLiteral("Services"));
        services->setFocus(Qt::TabFocusReason);
        QTest::keyClick(services, Qt::Key_Return);
        QTRY_COMPARE(route(), AppRoute::veiledServices);
        // The sidebar entry that was pressed still has the focus.
        QCOMPARE(QApplication::focusWidget(), app()->sidebar()->entry(QStringLiteral("Services")));

        // Short enough that the list scrolls.
        window->resize(600, 430);
        auto* list = window->findChild<VeilServLeft*>();
        QTRY_VERIFY(list && list->cards().size() >= 3);
        auto* scroll = list->findChild<QScrollArea*>(QStringLiteral("serviceList"));
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const int scrolled = scroll->verticalScrollBar()->value();

        // The frame stays as it is through everything below: same top bar, same sidebar entries.
        const QPointer<QNTopbar> bar = app()->topbar();
        const QPointer<QWidget> accessEntry = app()->sidebar()->entry(QStringLiteral("Access"));
        const QPointer<QNButton> first = list->cards()[0]->connectButton();
        const QPointer<QNButton> second = list->cards()[1]->connectButton();
        second->setFocus(Qt::TabFocusReason);
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
        const int from = int(sim->lineCount());
        // Connecting by keyboard: route events follow (start, then active).
        QTest::keyClick(second, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(second->text(), t().common.disconnect, 5000);
        QVERIFY(sim->count(QStringLiteral("EVENT"), from) >= 1);
        QCOMPARE(QApplication::focusWidget(), second.data());
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);

        // Another tunnel's events leave the focus where it is, too.
        QTest::mouseClick(first, Qt::LeftButton);
        second->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(first->text(), t().common.disconnect, 5000);
        QCOMPARE(QApplication::focusWidget(), second.data());
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);

        QCOMPARE(app()->topbar(), bar.data());
        QCOMPARE(app()->sidebar()->entry(QStringLiteral("Access")), accessEntry.data());
        // The account changing leaves a focused top-bar button focused.
        bar->accountButton()->setFocus(Qt::TabFocusReason);
        Q_EMIT state_->auth().changed();
        QCOMPARE(QApplication::focusWidget(), bar->accountButton());

        for (const QPointer<QNButton>& b : {first, second}) QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(second->text(), t().common.connect, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(first->text(), t().common.connect, 5000);
        window->resize(MyApp::kWidth, MyApp::kHeight);
        signOut();
    }

    // A user name and plan of 200 characters, markup and "&" included: shown
    // as written, elided, and the window's width rule holds.
    void longNameKeepsTheWindowWidth() {
        QString dumped;
        QCOMPARE(SimProcess::runOnce({QStringLiteral("--dump-scenario")}, &dumped, nullptr), 0);
        QJsonObject scenario = QJsonDocument::fromJson(dumped.toUtf8()).object();
        QJsonArray accounts = scenario.value(QStringLiteral("accounts")).toArray();
        QJsonObject alice = accounts[0].toObject();
        QJsonObject user = alice.value(QStringLiteral("user")).toObject();
        user[QStringLiteral("name")] = longName();
        user[QStringLiteral("plan")] = QStringLiteral("Cobalt-") + longName();
        alice[QStringLiteral("user")] = user;
        accounts[0] = alice;
        scenario[QStringLiteral("accounts")] = accounts;
        QVERIFY(scenarioDir.isValid());
        QFile file(scenarioDir.filePath(QStringLiteral("long_name.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(scenario).toJson());
        file.close();

        QVERIFY2(startSim({QStringLiteral("--scenario"), file.fileName(), QStringLiteral("--signed-in"),
                           alice.value(QStringLiteral("email")).toString()}),
                 "quarneld-sim did not start");
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 10000);
        QNTopbar* bar = app()->topbar();
        QTRY_VERIFY(bar && bar->accountButton() && bar->accountButton()->text() == longName());
        QNButton* account = bar->accountButton();
        QNButton* plan = bar->planButton();
        QCOMPARE(plan->text(), t().app.plan_plan(QStringLiteral("Cobalt-") + longName()));

        // The width rules: nothing asks for more than the 600 of the window
        // without the map, and the bar fits in it.
        QVERIFY2(window->minimumSizeHint().width() <= MyApp::kWidth,
                 qPrintable(QString::number(window->minimumSizeHint().width())));
        QVERIFY2(window->sizeHint().width() <= MyApp::kWidth, qPrintable(QString::number(window->sizeHint().width())));
        QCOMPARE(window->width(), MyApp::kWidth);
        QVERIFY(bar->geometry().right() < window->width());
        QVERIFY(account->geometry().right() <= bar->width());
        QVERIFY(plan->geometry().left() > 0 && plan->geometry().right() < account->geometry().left());
        // Cut, with the whole text for the pointer and the screen reader.
        QVERIFY(account->isElided() && plan->isElided());
        QCOMPARE(account->toolTip(), longName());
        QCOMPARE(account->accessibleName(), longName());
        QCOMPARE(plan->toolTip(), plan->text());
        QVERIFY(account->shortcut().isEmpty());

        const QString out = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            QTest::qWait(50);
            QVERIFY(bar->grab().save(out + QStringLiteral("/topbar_long_name.png")));
            QVERIFY(window->grab().save(out + QStringLiteral("/window_long_name.png")));
        }
    }
};

QUARNEL_TEST_WIDGETS_MAIN(KeyboardFocusTest)
#include "test_keyboard_focus.moc"
