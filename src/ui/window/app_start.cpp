#include "ui/window/app_start.h"

#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/desktop/desktop_color_scheme.h"
#include "runtime/desktop/run_on_boot.h"
#include "runtime/desktop/termination_signals.h"
#include "runtime/logger.h"
#include "state/app_state.h"
#include "state/connect_at_start.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/caret_blink_timeout.h"
#include "ui/components/qn_theme.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/url_opener.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/window/main_app.h"
#include "ui/window/quarnel_tray.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <memory>
#include <utility>

namespace quarnel {

namespace {

// The longest the window waits for the boot to choose its first screen.
constexpr int kFirstScreenWaitMs = 200;

}  // namespace

void followDesktopColorScheme(QApplication& app) {
    auto* desktop = new DesktopColorScheme(&app);
    const auto apply = [](DesktopColorScheme::Preference preference) {
        switch (preference) {
        case DesktopColorScheme::Preference::none: QNTheme::instance().setDesktopScheme(std::nullopt); break;
        case DesktopColorScheme::Preference::light: QNTheme::instance().setDesktopScheme(QNScheme::light); break;
        case DesktopColorScheme::Preference::dark: QNTheme::instance().setDesktopScheme(QNScheme::dark); break;
        }
    };
    apply(desktop->preference());
    QObject::connect(desktop, &DesktopColorScheme::changed, &app, apply);
}

MyApp* startApplication(QApplication& app, AppState& state) {
    QApplication::setApplicationName(QString::fromStdString(Config::productName()));
    QApplication::setApplicationVersion(QString::fromStdString(Config::version()));
    logger().i(QStringLiteral("Starting ") + QApplication::applicationName() + QStringLiteral(" ") +
               QApplication::applicationVersion());

    QuarnelPreferences::init();
    const QString stored = QuarnelPreferences::storedLanguage();
    LocaleSettings::instance().applyStartupLocale(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
    RunOnBoot::init();
    applyAppTheme(app);
    QNTheme::instance().setChoice(themeChoiceFromKey(QuarnelPreferences::getTheme()));
    followDesktopColorScheme(app);
    new CaretBlinkTimeout(&app);
    state.application().setUrlOpener([](const QString& url) { return openUrl(url); });
    // The process ends through the close sequence only, also when the window
    // is hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    auto* window = new MyApp(state);

    const bool desktopTray = QuarnelTray::desktopHasTray();
    if (!desktopTray) logger().i("The desktop has no system tray; closing the window quits");
    new QuarnelTray(state, window, desktopTray, window);
    SettingsContent::setTrayAvailable(desktopTray);
    // Alerts of the start-up connection go to the window like the button's.
    auto* connectAtStart = new ConnectAtStart(state, window);
    QObject::connect(connectAtStart, &ConnectAtStart::startFailed, window,
                     [window](const RouteOutcome& outcome) { WidgetViewContext(window).show(outcome); });

    // SIGTERM and SIGINT quit like the tray's Quit: routes are asked to stop
    // and the link ends before the process does, also from the tray.
    QObject::connect(&TerminationSignals::install(), &TerminationSignals::requested, window, [window](int number) {
        logger().i(QStringLiteral("Closing on signal %1").arg(number));
        window->desktop()->quit();
    });
    // The desktop session ends (log out, shut down): the same close.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, window, [window](QSessionManager&) {
        logger().i("Closing: the session ends");
        window->desktop()->quit();
    });
    return window;
}

QuarnelTray* trayOf(MyApp* window) { return window->findChild<QuarnelTray*>(QString(), Qt::FindDirectChildrenOnly); }

void showAtStart(MyApp* window, bool showAsked) {
    window->mainApp()->startBoot();
    const QuarnelTray* tray = trayOf(window);
    if (tray && tray->startsHidden() && !showAsked) {
        logger().i("Starting minimised to the tray");
        return;
    }
    // The window opens on its first screen once the boot has chosen it: a
    // service that answers at once is not preceded by a loading screen drawn
    // for a moment. A slow or missing one shows the loading screen after a
    // wait too short to notice.
    auto* waiting = new QObject(window);
    const auto open = [window, waiting, opened = std::make_shared<bool>(false)] {
        if (std::exchange(*opened, true)) return;
        waiting->deleteLater();
        window->show();
        window->activateWindow();
        window->raise();
    };
    AppState& state = window->state();
    QObject::connect(&state.application(), &QuarnelApplication::booted, waiting, open);
    QObject::connect(&state.global(), &GlobalProvider::changed, waiting, [open, &global = state.global()] {
        if (global.preBootError) open();
    });
    QTimer::singleShot(kFirstScreenWaitMs, waiting, open);
}

}  // namespace quarnel
