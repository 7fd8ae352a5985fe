// What a screen reader gets from the real window against quarneld-sim: every
// screen and dialog is walked through Qt's accessibility interface, in English
// and in German. Each interactive element must have a role, a name in the
// current language and its checked/disabled/busy state. What reaches a screen
// reader as events (announcements, focus) is checked over the accessibility
// bus itself, by tests/a11y.

#include "support/test_main.h"
#include "support/window_steps.h"
#include "support/window_test_start.h"

#include "state/auth_provider.h"

#include "i18n/app_locale.h"
#include "i18n/catalogue.h"
#include "i18n/locale_settings.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/window/main_app.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace quarnel;
using namespace std::chrono_literals;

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

}  // namespace

class AccessibilityTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    test::WindowSteps steps;

    // The shared steps, plus the login button while busy and the privacy page
    // narrow and wide (every other screen past it narrow); root is the widget
    // to walk from.
    QWidget* root = nullptr;
    void reach(const QString& screen) {
        steps.wide = screen == QLatin1String("privacy.wide");
        const bool privacy = screen.startsWith(QLatin1String("privacy."));
        const bool busy = screen == QLatin1String("signin.busy");
        steps.reach(privacy ? QStringLiteral("privacy") : busy ? QStringLiteral("signin.password") : screen);
        root = steps.root;
        if (QTest::currentTestFailed() || !busy) return;
        // The login button while its request is under way: the service answers late.
        AuthCard* card = steps.card();
        QTest::keyClicks(steps.edit("emailInput"), QStringLiteral("alice@quarnel.example"));
        QTest::keyClicks(steps.edit("passwordInput"), QStringLiteral("wrong"));
        steps.sim->command(QStringLiteral("latency 3000"));
        QTest::mouseClick(steps.find(card, "loginButton"), Qt::LeftButton);
        QTRY_VERIFY(steps.find(card, "loginButton")->isLoading());
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        QAccessible::setActive(true);
        test::startWindowTest();
        AuthProvider::setSsoPollDelay(100ms);
        setScreenUrlOpener([](const QString&) { return true; });
        // No service yet: the window starts on the loading screen.
        state_ = test::makeWindowState();
        steps.window = new MyApp(*state_);
        steps.window->show();
        steps.activate();
    }

    void cleanupTestCase() {
        delete steps.window;
        state_.reset();
        steps.stopSim();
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
            {"signin.mfa", {"codeInput", "mfaOkButton", "mfaBackLink"}},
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
        steps.setLanguage(language);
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
};

QUARNEL_TEST_WIDGETS_MAIN(AccessibilityTreeTest)
#include "test_accessibility_tree.moc"
