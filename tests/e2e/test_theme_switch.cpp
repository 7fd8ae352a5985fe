// The window follows the desktop's light or dark scheme live: a private
// session bus with an appearance portal on it, the real window against
// quarneld-sim. The settings' choice outranks the desktop. Pictures of each
// step go to the test output folder.

#include "fake_portal.h"
#include "support/test_main.h"
#include "support/window_steps.h"
#include "support/window_test_start.h"

#include "state/quarnel_preferences.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_theme.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/dialogs/theme_choice_button.h"
#include "ui/window/app_start.h"

#include <QDir>

#include <memory>

using namespace quarnel;
using quarnel::test::FakePortal;
using quarnel::test::PrivateBus;

namespace {

// Makes the folder on each call, so whichever step saves first finds it; mkpath also succeeds when
// the folder is already there. The temp path is used only when the variable is unset.
QString outputDir() {
    const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/theme");
    QDir().mkpath(dir);
    return dir;
}

// The window's background where nothing is drawn on it: the page's surface.
QColor surfaceOf(QWidget* window) { return window->grab().toImage().pixelColor(window->width() - 3, window->height() - 3); }

}  // namespace

// The slots share one bus, portal and window, made once in initTestCase. Qt Test runs slots in the
// order they are declared, and each of the two here ends with a light desktop and the theme on the
// system's choice.
class ThemeSwitchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakePortal> portal;
    test::WindowSteps steps;

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        bus = std::make_unique<PrivateBus>();
        if (bus->address().isEmpty()) QSKIP("dbus-daemon did not start");
        portal = std::make_unique<FakePortal>(bus->address(), 2);  // the desktop is light
        QVERIFY(portal->isServing());
        // Has to be set before anything here opens a session bus connection; later, the window
        // could end up listening to the real desktop.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toLocal8Bit());
        test::startWindowTest();
        // Both the stored and the live choice are put on system, so a preference left from before
        // cannot decide the first colours.
        QuarnelPreferences::setTheme(QStringLiteral("system"));
        QNTheme::instance().setChoice(themeChoiceFromKey(QuarnelPreferences::getTheme()));
        followDesktopColorScheme(*qApp);
        state_ = test::makeWindowState();
        steps.window = new MyApp(*state_);
        steps.window->show();
        steps.activate();
    }
    // Takes things down in reverse: the window was built on *state_, so it goes before the state,
    // and the portal goes before the bus it serves on.
    void cleanupTestCase() {
        delete steps.window;
        state_.reset();
        steps.stopSim();
        portal.reset();
        bus.reset();
    }

    void windowFollowsTheDesktopLive() {
        steps.reach(QStringLiteral("privacy"));
        QVERIFY(!QNTheme::instance().isDark());
        QCOMPARE(surfaceOf(steps.window), paletteColor(QNColorRole::surface, QNScheme::light));
        QVERIFY(steps.window->grab().save(outputDir() + "/1-desktop-light.png"));

        // To this portal 1 means dark and 2 light, as the checks after each call show.
        QVERIFY(portal->announce(1));
        // The announcement crosses the bus and arrives through the event loop, so this polls
        // instead of checking at once.
        QTRY_VERIFY(QNTheme::instance().isDark());
        QTRY_COMPARE(surfaceOf(steps.window), paletteColor(QNColorRole::surface, QNScheme::dark));
        QCOMPARE(steps.window->palette().color(QPalette::WindowText), paletteColor(QNColorRole::ink, QNScheme::dark));
        QVERIFY(steps.window->grab().save(outputDir() + "/2-desktop-dark.png"));

        QVERIFY(portal->announce(2));
        QTRY_COMPARE(surfaceOf(steps.window), paletteColor(QNColorRole::surface, QNScheme::light));
    }

    // The settings' choice: stored, applied at once, and a fixed choice
    // outranks what the desktop says afterwards.
    void settingsChoiceOutranksTheDesktop() {
        steps.reach(QStringLiteral("settings"));
        auto* choice = steps.root->findChild<ThemeChoiceButton*>();
        QVERIFY(choice);
        QCOMPARE(choice->text(), QStringLiteral("Appearance: Same as the system"));
        QTest::mouseClick(choice, Qt::LeftButton);
        SelectDialog* dialog = nullptr;
        // The assignment is part of the polled condition: it is tried again until the topmost
        // dialog is a SelectDialog.
        QTRY_VERIFY((dialog = qobject_cast<SelectDialog*>(topmostDialog(steps.app()))) != nullptr);
        QCOMPARE(dialog->currentIndex(), 0);
        QTest::mouseClick(dialog->row(2), Qt::LeftButton);  // Dark
        QTRY_VERIFY(QNTheme::instance().isDark());
        QCOMPARE(QuarnelPreferences::getTheme(), QStringLiteral("dark"));
        QCOMPARE(choice->text(), QStringLiteral("Appearance: Dark"));
        QVERIFY(steps.window->grab().save(outputDir() + "/3-settings-dark.png"));

        QVERIFY(portal->announce(2));
        // Nothing should change here, so there is no condition to poll for; without the pause the
        // check could pass before the announcement arrived.
        QTest::qWait(200);
        QVERIFY(QNTheme::instance().isDark());

        // Back on system the theme is light at once: the desktop's last word was 2, which had no
        // effect while Dark was fixed. The stored choice is reset too, as the setup left it.
        QNTheme::instance().setChoice(QNThemeChoice::system);
        QuarnelPreferences::setTheme(QStringLiteral("system"));
        QVERIFY(!QNTheme::instance().isDark());
    }
};

QUARNEL_TEST_WIDGETS_MAIN(ThemeSwitchTest)
#include "test_theme_switch.moc"
