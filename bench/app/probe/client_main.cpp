// The client as the application's main starts it, plus the bench's probe:
// reports the first frame of a screen and runs the driver's commands.
#include "i18n/locale_settings.h"
#include "probe/probe_runner.h"
#include "probe/probe_subject.h"
#include "runtime/font_config_warm_up.h"
#include "runtime/heap_release.h"
#include "state/app_state.h"
#include "ui/map/qn_map.h"
#include "ui/screens/logs_dialog/logs_dialog.h"
#include "ui/window/app_start.h"
#include "ui/window/main_app.h"

#include <QApplication>
#include <QPointer>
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
    // As the application's main does.
    quarnel::releaseLargeBlocksOnFree();
    quarnel::warmUpFontConfig();
    QApplication app(argc, argv);
    AppState state;
    QPointer<MyApp> window = startApplication(app, state);

    ClientSubject subject(window);
    ProbeRunner runner(&subject, firstScreenArgument(QApplication::arguments()));
    showAtStart(window);
    const int code = app.exec();
    // As the application does: the window goes before the state it shows.
    delete window.data();
    return code;
}
