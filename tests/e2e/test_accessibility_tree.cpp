// What a screen reader gets from the real window against quarneld-sim: every
// screen and dialog is walked through Qt's accessibility interface, in English
// and in German. Each interactive element must have a role, a name in the
// current language and its checked/disabled/busy state; the status line and
// the alert bar must send the events that assistive tools announce.

#include "support/sim_process.h"

#include "i18n/app_locale.h"
#include "i18n/catalogue.h"
#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_input.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/screens/auth/auth_screen.h"
#include "ui/screens/veiled_service/service_card.h"
#include "ui/screens/veiled_service/veiled_service_page.h"
#include "ui/window/main_app.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using namespace std::chrono_literals;
using quarnel::test::SimProcess;

namespace {

// Texts that stay English in every language by design (product names, the
// sidebar labels, the settings lines about the debug log, the port and the
// service restart).
const QStringList kFixedEnglish{
    QStringLiteral("OK"),           QStringLiteral("Access"),          QStringLiteral("Services"),
    QStringLiteral("Open"),         QStringLiteral("Enable debug log"), QStringLiteral("Change port"),
    QStringLiteral("Automatic"),    QStringLiteral("Veiled Access"),    QStringLiteral("Veiled Services"),
    QStringLiteral("Become Veiled"), QStringLiteral("Connection port: {port}"),
    QStringLiteral("The Quarnel service will need to be restarted. Do you want to continue?"),
};

// English catalogue texts that read differently in `locale`, as patterns
// (a template's parameters match anything): a name matching one of them in
// that locale was not translated.
QList<QRegularExpression> untranslatedPatterns(AppLocale locale) {
    QList<QRegularExpression> out;
    const QHash<QString, QString> en = catalogue::table(AppLocale::en);
    const QHash<QString, QString> other = catalogue::table(locale);
    static const QRegularExpression param(QStringLiteral("\\\\\\{[A-Za-z0-9_]+\\\\\\}"));
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
        if (other.value(it.key()) == it.value() || kFixedEnglish.contains(it.value())) continue;
        QString pattern = QRegularExpression::escape(it.value());
        pattern.replace(param, QStringLiteral(".*"));
        out << QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    }
    return out;
}

bool looksLikeKey(const QString& text) {
    static const QRegularExpression key(QStringLiteral("^[a-z0-9_]+(\\.[a-z0-9_]+)+$"));
    return key.match(text).hasMatch();
}

QString segment(QAccessibleInterface* iface) {
    QObject* o = iface->object();
    if (!o) return QStringLiteral("(%1)").arg(int(iface->role()));
    // An input's line edit goes by the input's name.
    if (auto* w = qobject_cast<QWidget*>(o); w && w->objectName().isEmpty() && w->parentWidget() &&
                                            w->parentWidget()->focusProxy() == w)
        return w->parentWidget()->objectName();
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

bool isInteractive(QAccessibleInterface* iface) {
    static const QSet<QAccessible::Role> roles{
        QAccessible::PushButton, QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::EditableText,
        QAccessible::ComboBox,   QAccessible::Link,       QAccessible::MenuItem,    QAccessible::Slider,
        QAccessible::PageTab,    QAccessible::SpinBox,    QAccessible::ButtonMenu,  QAccessible::ButtonDropDown,
    };
    if (roles.contains(iface->role())) return true;
    if (iface->role() == QAccessible::ListItem && iface->state().selectable) return true;
    if (QAccessibleActionInterface* actions = iface->actionInterface()) {
        const QStringList names = actions->actionNames();
        if (names.contains(QAccessibleActionInterface::pressAction()) ||
            names.contains(QAccessibleActionInterface::toggleAction()))
            return true;
    }
    // Whatever a user can click or tab to, whatever its interface says.
    if (auto* w = qobject_cast<QWidget*>(iface->object())) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) return true;
        if (w->focusProxy()) return false;  // its proxy is the control
        // A label that clicks its buddy: the buddy is the control, named by the same text.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) return false;
        if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor) return true;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) return true;
    }
    return false;
}

struct Walk {
    AppLocale locale;
    QList<QRegularExpression> untranslated;
    QStringList problems;
    QStringList interactive;  // object names of the interactive elements found
    int busy = 0;             // busy elements found

    void check(QAccessibleInterface* iface, const QString& path) {
        const QAccessible::State state = iface->state();
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString description = iface->text(QAccessible::Description).trimmed();
        auto fail = [&](const QString& what) { problems << QStringLiteral("%1: %2").arg(path, what); };

        for (const QString& text : {name, description}) {
            if (text.isEmpty()) continue;
            if (looksLikeKey(text)) fail(QStringLiteral("raw catalogue key \"%1\"").arg(text));
            for (const QRegularExpression& re : untranslated)
                if (re.match(text).hasMatch()) {
                    fail(QStringLiteral("untranslated \"%1\"").arg(text));
                    break;
                }
        }

        auto* w = qobject_cast<QWidget*>(iface->object());
        if (qobject_cast<QNLoadingIcon*>(w) || (qobject_cast<QNButton*>(w) && static_cast<QNButton*>(w)->isLoading())) {
            ++busy;
            if (!state.busy) fail(QStringLiteral("busy, but not announced as busy"));
            if (name.isEmpty()) fail(QStringLiteral("busy element without a name"));
        }
        if (!isInteractive(iface)) return;
        interactive << segment(iface);
        const QAccessible::Role role = iface->role();
        if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane ||
            role == QAccessible::Grouping || role == QAccessible::StaticText)
            fail(QStringLiteral("clickable with role %1").arg(int(role)));
        if (name.isEmpty()) fail(QStringLiteral("no name (role %1)").arg(int(role)));
        if (w && !w->isEnabled() && !state.disabled) fail(QStringLiteral("disabled, but not announced"));
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
            if (!state.checkable) fail(QStringLiteral("checkable, but not announced"));
            if (bool(state.checked) != b->isChecked()) fail(QStringLiteral("checked state differs"));
        }
    }

    void walk(QAccessibleInterface* iface, const QString& path, int depth = 0) {
        if (!iface || depth > 60) return;
        const QAccessible::State state = iface->state();
        if (state.invisible) return;
        check(iface, path);
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            if (!child) {
                problems << QStringLiteral("%1: child %2 has no interface").arg(path).arg(i);
                continue;
            }
            // A child that does not name this one as its parent is lost to a screen reader.
            if (QAccessibleInterface* parent = child->parent(); parent && parent->object() != iface->object())
                problems << QStringLiteral("%1/%2: parent is not %1").arg(path, segment(child));
            walk(child, path + u'/' + segment(child), depth + 1);
        }
    }
};

struct Announced {
    QAccessible::Event type;
    QObject* object;
    QString text;
};
QList<Announced>* g_announced = nullptr;

void recordEvent(QAccessibleEvent* event) {
    if (!g_announced) return;
    QString text;
    if (QAccessibleInterface* iface = event->accessibleInterface())
        text = iface->text(QAccessible::Name) + u'|' + iface->text(QAccessible::Description);
    *g_announced << Announced{event->type(), event->object(), text};
}

}  // namespace

class AccessibilityTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimProcess> sim;
    QStringList simArgs;
    MyApp* window = nullptr;

    MainApp* app() { return window->mainApp(); }
    AppRoute route() { return AppRouterProvider::instance().route; }
    AuthCard* card() {
        auto* screen = window->findChild<AuthScreen*>();
        return screen && screen->isVisible() ? screen->authCard() : nullptr;
    }
    QLineEdit* edit(const char* name) { return card()->findChild<QNInput*>(name)->lineEdit(); }
    template <typename T = QNButton>
    T* find(QWidget* in, const char* name) {
        return in ? in->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    void activate() {
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
    }
    bool startSim(const QStringList& args) {
        if (sim) sim->stop();
        sim = std::make_unique<SimProcess>();
        simArgs = args;
        if (sim->start(args)) return true;
        qWarning("%s", qPrintable(sim->startError()));
        return false;
    }
    void stopSim() {
        if (sim) sim->stop();
        sim.reset();
    }
    void setLanguage(const QString& code) {
        if (languageCode(LocaleSettings::instance().currentLocale()) == code) return;
        LocaleSettings::instance().setLocaleRaw(code);
        rebuildAllChildren(window);
        QTest::qWait(50);
    }
    void closeEverything() {
        if (app()->topbar() && app()->topbar()->menu()) app()->topbar()->menu()->close();
        closeAllDialogs(app());
        if (auto* bar = DialogHost::of(app())->alertBar(); bar->isShowing()) bar->dismiss();
        activate();
    }
    void chooseMenu(QNTopbarItem item) {
        QTest::mouseClick(app()->topbar()->accountButton(), Qt::LeftButton);
        QTRY_VERIFY(app()->topbar()->menu());
        QTest::mouseClick(app()->topbar()->menu()->entry(item), Qt::LeftButton);
    }

    // The sign-in card's password form with a simulator started by `args`.
    void reachPasswordForm(const QStringList& args = {}) {
        if (!sim || simArgs != args) QVERIFY2(startSim(args), "quarneld-sim did not start");
        if (route() == AppRoute::veiledAccess || route() == AppRoute::veiledServices) {
            chooseMenu(QNTopbarItem::signOut);
            activate();
        }
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
        if (args.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(card(), 5000);
            sim->command(QStringLiteral("latency 0"));
            if (card()->formState() == LoginState::sso) QTest::mouseClick(find(card(), "ssoBackLink"), Qt::LeftButton);
            if (card()->formState() == LoginState::mfa) {
                QVERIFY(startSim(args));  // a fresh boot drops the pending second factor
                QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::signin, 8000);
                QTRY_VERIFY_WITH_TIMEOUT(card(), 5000);
            }
            QTRY_COMPARE(card()->formState(), LoginState::password);
            edit("emailInput")->clear();
            edit("passwordInput")->clear();
        }
    }
    void reachSignedIn() {
        if (route() == AppRoute::veiledAccess || route() == AppRoute::veiledServices) return;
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
        QTRY_COMPARE_WITH_TIMEOUT(route(), AppRoute::veiledAccess, 8000);
        activate();
    }
    void reachPrivacy(bool wide) {
        reachSignedIn();
        if (QTest::currentTestFailed()) return;
        if (route() != AppRoute::veiledAccess)
            QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Access")), Qt::LeftButton);
        QTRY_COMPARE(route(), AppRoute::veiledAccess);
        QTRY_VERIFY(window->findChild<QNButton*>(QStringLiteral("connectButton")));
        auto* mapButton = window->findChild<QNButton*>(QStringLiteral("mapButton"));
        QTRY_VERIFY(mapButton && mapButton->isVisible());
        if ((window->width() > 800) != wide) QTest::mouseClick(mapButton, Qt::LeftButton);
        QTRY_COMPARE(window->width() > 800, wide);
    }
    void reachServices() {
        reachPrivacy(false);
        if (QTest::currentTestFailed()) return;
        QTest::mouseClick(app()->sidebar()->entry(QStringLiteral("Services")), Qt::LeftButton);
        QTRY_COMPARE(route(), AppRoute::veiledServices);
        QTRY_VERIFY(window->findChild<VeilServLeft*>() && !window->findChild<VeilServLeft*>()->cards().isEmpty());
    }

    // Brings the window to `screen`; root is the widget to walk from.
    QWidget* root = nullptr;
    void reach(const QString& screen) {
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
            QTRY_VERIFY(window->findChild<QWidget*>(QStringLiteral("needToUpgradeCard")));
            root = window;
            return;
        }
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
            } else if (screen == QLatin1String("signin.busy")) {
                // The login button while its request is under way: the service answers late.
                QTest::keyClicks(edit("emailInput"), QStringLiteral("alice@quarnel.example"));
                QTest::keyClicks(edit("passwordInput"), QStringLiteral("wrong"));
                sim->command(QStringLiteral("latency 3000"));
                QTest::mouseClick(find(card(), "loginButton"), Qt::LeftButton);
                QTRY_VERIFY(find(card(), "loginButton")->isLoading());
            }
            root = window;
            return;
        }
        if (screen == QLatin1String("privacy.narrow") || screen == QLatin1String("privacy.wide")) {
            reachPrivacy(screen.endsWith(QLatin1String("wide")));
            if (QTest::currentTestFailed()) return;
            root = window;
            return;
        }
        if (screen == QLatin1String("services")) {
            reachServices();
            if (QTest::currentTestFailed()) return;
            root = window;
            return;
        }
        if (screen == QLatin1String("menu")) {
            reachSignedIn();
            if (QTest::currentTestFailed()) return;
            QTest::mouseClick(app()->topbar()->accountButton(), Qt::LeftButton);
            QTRY_VERIFY(app()->topbar()->menu() && app()->topbar()->menu()->isVisible());
            root = app()->topbar()->menu();
            return;
        }
        if (screen == QLatin1String("settings") || screen == QLatin1String("restart")) {
            reachSignedIn();
            if (QTest::currentTestFailed()) return;
            chooseMenu(QNTopbarItem::settings);
            QTRY_COMPARE(openDialogCount(app()), 1);
            if (screen == QLatin1String("restart")) {
                QTest::qWait(100);  // the settings body reads the service's configuration
                QTest::mouseClick(find<QAbstractButton>(topmostDialog(app()), "enableDebugLog"), Qt::LeftButton);
                QTRY_COMPARE(openDialogCount(app()), 2);
            }
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("language")) {
            reachSignedIn();
            if (QTest::currentTestFailed()) return;
            chooseMenu(QNTopbarItem::changeLanguage);
            QTRY_COMPARE(openDialogCount(app()), 1);
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("logs")) {
            reachSignedIn();
            if (QTest::currentTestFailed()) return;
            chooseMenu(QNTopbarItem::reportBug);
            QTRY_COMPARE(openDialogCount(app()), 1);
            root = topmostDialog(app());
            return;
        }
        if (screen == QLatin1String("select")) {
            reachPrivacy(false);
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
            reachSignedIn();
            if (QTest::currentTestFailed()) return;
            AlertBar* bar = DialogHost::of(app())->alertBar();
            bar->setDisplayTime(60s);
            showAlert(app(), t().error.error_message(QStringLiteral("Tunnel refused")));
            QTRY_VERIFY(bar->isShowing());
            root = bar;
            return;
        }
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        QAccessible::setActive(true);
        QuarnelPreferences::init();
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
        applyAppTheme(*qApp);
        QuarnelApplication::instance().setScheduler(
            [](std::chrono::milliseconds, std::function<void()> fn) { QTimer::singleShot(250, std::move(fn)); });
        AuthCard::setPollDelay(100ms);
        setScreenUrlOpener([](const QString&) { return true; });
        // No service yet: the window starts on the loading screen.
        window = new MyApp;
        window->show();
        activate();
    }

    void cleanupTestCase() {
        QAccessible::installUpdateHandler(nullptr);
        g_announced = nullptr;
        delete window;
        stopSim();
    }

    void walkFindsNoOffender_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        // Interactive elements (object names) that the walk must reach.
        QTest::addColumn<QStringList>("expected");
        const QList<std::pair<const char*, QStringList>> screens{
            {"loading", {"changeLanguageLink"}},
            {"upgrade", {"goToDownload", "changeLanguageLink"}},
            {"signin.password",
             {"emailInput", "passwordInput", "loginButton", "signUpLink", "forgotPasswordLink", "useSsoLink"}},
            {"signin.busy", {"loginButton"}},
            {"signin.sso", {"ssoEmailInput", "ssoLoginButton", "ssoBackLink"}},
            {"signin.mfa", {"codeInput", "mfaOkButton"}},
            {"privacy.narrow",
             {"accountButton", "planLabel", "sidebarEntry0", "sidebarEntry1", "connectButton", "selectTargetCountry",
              "autoRetry", "killSwitch", "customizeNodes", "mapButton"}},
            {"privacy.wide", {"connectButton", "mapButton"}},
            {"services", {"sidebarEntry1", "connectButton", "infoButton"}},
            {"menu", {"menuEntry0", "menuEntry1", "menuEntry2", "menuEntry3", "menuEntry4"}},
            {"settings", {"launchAtStartup", "enableDebugLog", "changePort"}},
            {"restart", {"restartConfirm", "restartCancel"}},
            {"language", {"selectFilter", "selectRow0", "selectRow1", "selectRow4"}},
            {"logs", {"copyButton", "mailButton"}},
            {"select", {"selectFilter", "selectRow0"}},
            {"serviceinfo", {}},
            {"alert", {"alertOk"}},
        };
        for (const char* language : {"en", "de"})
            for (const auto& [screen, expected] : screens)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language, screen)))
                    << QString::fromLatin1(language) << QString::fromLatin1(screen) << expected;
    }

    void walkFindsNoOffender() {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QFETCH(QStringList, expected);
        setLanguage(language);
        reach(screen);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(root, "unknown screen");
        QTest::qWait(50);

        Walk walk{LocaleSettings::instance().currentLocale(),
                  language == QLatin1String("en") ? QList<QRegularExpression>{}
                                                  : untranslatedPatterns(LocaleSettings::instance().currentLocale()),
                  {}, {}};
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(root);
        QVERIFY(top);
        walk.walk(top, root->objectName().isEmpty() ? QString::fromLatin1(root->metaObject()->className())
                                                    : root->objectName());
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(u'\n')));
        for (const QString& name : expected)
            QVERIFY2(walk.interactive.contains(name),
                     qPrintable(name + QStringLiteral(" not reached; found: ") + walk.interactive.join(u' ')));
        QVERIFY(!walk.interactive.isEmpty() || screen == QLatin1String("serviceinfo"));
        if (screen == QLatin1String("signin.busy")) QVERIFY(walk.busy > 0);
    }

    // The status line tells the route's progress as it happens.
    void statusLineIsAnnounced_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("connected");
        QTest::newRow("en") << "en" << "Connected";
        QTest::newRow("de") << "de" << "Verbunden";
    }
    void statusLineIsAnnounced() {
        // Qt delivers accessibility events only while the platform's bridge is
        // active; offscreen has none in Qt 6.4, whatever QAccessible::setActive says.
        if (!QAccessible::isActive()) QSKIP("no active accessibility bridge on this platform");
        QFETCH(QString, language);
        QFETCH(QString, connected);
        setLanguage(language);
        reach(QStringLiteral("privacy.narrow"));
        auto* status = window->findChild<QLabel*>(QStringLiteral("statusText"));
        QVERIFY(status);
        QList<Announced> events;
        g_announced = &events;
        QAccessible::installUpdateHandler(recordEvent);
        auto* connect = window->findChild<QNButton*>(QStringLiteral("connectButton"));
        QTest::mouseClick(connect, Qt::LeftButton);
        auto announcedStatus = [&](const QString& word) {
            for (const Announced& e : events)
                if (e.object == status && e.type == QAccessible::NameChanged && e.text.contains(word)) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(announcedStatus(connected), 8000);
        // Disconnect again; the button's new label is announced as well.
        events.clear();
        QTest::mouseClick(connect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::queryAccessibleInterface(connect)->text(QAccessible::Name) ==
                                     t().common.connect,
                                 8000);
        bool any = false;
        for (const Announced& e : events) any = any || (e.object == status && e.type == QAccessible::NameChanged);
        QAccessible::installUpdateHandler(nullptr);
        g_announced = nullptr;
        QVERIFY2(any, "the way back to disconnected was not announced");
    }

    // An alert is announced when it shows, and again when another replaces it.
    void alertIsAnnounced_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("de") << "de";
    }
    void alertIsAnnounced() {
        // Qt delivers accessibility events only while the platform's bridge is
        // active; offscreen has none in Qt 6.4, whatever QAccessible::setActive says.
        if (!QAccessible::isActive()) QSKIP("no active accessibility bridge on this platform");
        QFETCH(QString, language);
        setLanguage(language);
        reachSignedIn();
        if (QTest::currentTestFailed()) return;
        closeEverything();
        AlertBar* bar = DialogHost::of(app())->alertBar();
        QList<Announced> events;
        g_announced = &events;
        QAccessible::installUpdateHandler(recordEvent);
        auto alerts = [&](const QString& text) {
            int n = 0;
            for (const Announced& e : events) n += e.object == bar && e.type == QAccessible::Alert && e.text.contains(text);
            return n;
        };
        showAlert(app(), QStringLiteral("First message"));
        QTRY_COMPARE(alerts(QStringLiteral("First message")), 1);
        showAlert(app(), QStringLiteral("Second message"));
        QTRY_COMPARE(alerts(QStringLiteral("Second message")), 1);
        QAccessible::installUpdateHandler(nullptr);
        g_announced = nullptr;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QVERIFY(iface->text(QAccessible::Name).contains(QStringLiteral("Second message")));
        bar->dismiss();
    }
};

QTEST_MAIN(AccessibilityTreeTest)
#include "test_accessibility_tree.moc"
