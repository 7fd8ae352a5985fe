// The client as the application's main builds it, plus the bench's probe:
// reports the first frame of a screen and runs the driver's commands.
#include "client/rpc_client.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "probe/probe_runner.h"
#include "probe/probe_subject.h"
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
#include "ui/map/qn_map.h"
#include "ui/screens/logs_dialog/logs_dialog.h"
#include "ui/window/main_app.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

using namespace quarnel;
using namespace quarnel::bench;

namespace {

class ClientSubject : public ProbeSubject {
public:
    explicit ClientSubject(MyApp* window) : window_(window) {}

    QWidget* window() const override { return window_; }

    bool isScreen(const QWidget* widget, const QString& screen) const override {
        if (screen == QLatin1String("signin")) return widget->inherits("quarnel::AuthCard");
        if (screen == QLatin1String("privacy")) return widget->inherits("quarnel::VeiledAccessPage");
        if (screen == QLatin1String("map")) return widget->inherits("quarnel::QNMap");
        return false;
    }

    QWidget* mapWidget() const override { return window_->findChild<QNMap*>(); }

    void readServiceLog(std::function<void()> done) override {
        // As from the account menu's "report a bug" entry.
        window_->mainApp()->onTopbarItem(QNTopbarItem::reportBug);
        auto* content = window_->findChild<LogsDialogContent*>();
        if (!content) {
            QTimer::singleShot(0, std::move(done));
            return;
        }
        QObject::connect(content, &LogsDialogContent::logLoaded, content, std::move(done), Qt::SingleShotConnection);
    }

    void closeDialogs() override { window_->mainApp()->closeAllDialogs(); }

    void setGerman(bool german) override { LocaleSettings::instance().setLocale(german ? AppLocale::de : AppLocale::en); }

private:
    MyApp* window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    GlobalProvider::instance();
    AppRouterProvider::instance();
    AuthProvider::instance();
    VeiledAccessProvider::instance();
    VeiledServiceProvider::instance();
    QObject::connect(&TerminationSignals::install(), &TerminationSignals::requested, window, [window] { window->close(); });

    ClientSubject subject(window);
    ProbeRunner runner(&subject, firstScreenArgument(QApplication::arguments()));
    window->show();
    window->activateWindow();
    window->raise();
    const int code = app.exec();
    // As the application does: no static destruction after the loop.
    std::_Exit(code);
}
