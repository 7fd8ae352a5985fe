#include "ui/window/app_start.h"

#include "client/rpc_client.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/desktop/run_on_boot.h"
#include "runtime/desktop/termination_signals.h"
#include "runtime/logger.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"
#include "ui/components/app_theme.h"
#include "ui/dialogs/url_opener.h"
#include "ui/window/main_app.h"

#include <QApplication>

namespace quarnel {

MyApp* startApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromStdString(Config::productName()));
    QApplication::setApplicationVersion(QString::fromStdString(Config::version()));
    logger().i(QStringLiteral("Starting ") + QApplication::applicationName() + QStringLiteral(" ") +
               QApplication::applicationVersion());

    QuarnelPreferences::init();
    const QString stored = QuarnelPreferences::storedLanguage();
    LocaleSettings::instance().applyStartupLocale(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
    RunOnBoot::init();
    applyAppTheme(app);
    RPCClient::instance().setUrlOpener([](const QString& url) { return openUrl(url); });

    auto* window = new MyApp;
    // The state objects exist before any view reads them, in this order.
    GlobalProvider::instance();
    AppRouterProvider::instance();
    AuthProvider::instance();
    VeiledAccessProvider::instance();
    VeiledServiceProvider::instance();

    // SIGTERM and SIGINT close like the window's close button: routes are
    // asked to stop and the link ends before the process does.
    QObject::connect(&TerminationSignals::install(), &TerminationSignals::requested, window, [window](int number) {
        logger().i(QStringLiteral("Closing on signal %1").arg(number));
        window->close();
    });
    return window;
}

}  // namespace quarnel
