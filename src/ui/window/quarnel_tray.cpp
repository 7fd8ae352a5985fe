/*
 * Keeps a tray menu and an optional tray icon in step with the application state. Changes in the
 * router, auth, global or access state, or in the language, run refresh(), which collects the
 * facts, lets trayMenuView() turn them into texts and flags, and copies those onto the actions.
 * The actions lead back to the window, the access provider or the desktop object. That desktop
 * object also holds a callback into this one, which the destructor clears.
 */
#include "ui/window/quarnel_tray.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/quarnel_preferences.h"
#include "state/veiled_access_provider.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/window/main_app.h"
#include "ui/window/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quarnel {

namespace {

// Alerts of the tray's Connect go to the window's alert bar, and, while the
// window is hidden, also to a tray message, where the user is looking.
class TrayViewContext : public WidgetViewContext {
public:
    TrayViewContext(QWidget* window, QuarnelTray* tray) : WidgetViewContext(window), tray_(tray) {}

    void showAlert(const QString& message) override {
        WidgetViewContext::showAlert(message);
        QWidget* window = widget();
        // A missing window counts as hidden. The tray is held weakly because a running connect
        // operation can keep this context alive after the tray has gone.
        if (tray_ && tray_->icon() && (!window || !window->isVisible()))
            tray_->icon()->showMessage(QStringLiteral("Quarnel Orlix"), message, QSystemTrayIcon::Warning);
    }

private:
    QPointer<QuarnelTray> tray_;
};

}  // namespace

bool QuarnelTray::desktopHasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QuarnelTray::QuarnelTray(AppState& state, MyApp* window, bool systemTray, QObject* parent)
    : QObject(parent), window_(window), systemTray_(systemTray), context_(new TrayViewContext(window, this)), state_(state) {
    setObjectName(QStringLiteral("quarnelTray"));
    // The menu has no parent, since this object is not a widget, and QSystemTrayIcon does not take
    // ownership of it. The destructor therefore deletes it, and its actions go with it.
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("trayMenu"));
    status_ = menu_->addAction(QString());
    status_->setObjectName(QStringLiteral("trayStatus"));
    status_->setEnabled(false);
    menu_->addSeparator();
    connect_ = menu_->addAction(QString(), this, &QuarnelTray::connectOrDisconnect);
    connect_->setObjectName(QStringLiteral("trayConnect"));
    show_ = menu_->addAction(QString(), this, &QuarnelTray::showWindow);
    show_->setObjectName(QStringLiteral("trayShow"));
    menu_->addSeparator();
    quit_ = menu_->addAction(QString(), this, &QuarnelTray::quit);
    quit_->setObjectName(QStringLiteral("trayQuit"));

    if (systemTray_) {
        icon_ = new QSystemTrayIcon(this);
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showWindow();
        });
    }

    if (window) desktop_ = window->desktop();
    // The callback evaluates closeHidesWindow() on each call, so a changed preference counts
    // without registering again.
    if (desktop_) desktop_->setCloseHidesWindow([this] { return closeHidesWindow(); });

    bindState(this, [this] { refresh(); }, language(), &state_.router(), &state_.auth(),
              &state_.global(), &state_.access());
    if (icon_) icon_->show();
}

QuarnelTray::~QuarnelTray() {
    // The window's parts may be gone already when the window deletes its children.
    if (desktop_) desktop_->setCloseHidesWindow({});
    delete menu_;
}

TrayFacts QuarnelTray::currentFacts(const AppState& state) {
    return {
        .route = state.router().route,
        .preBootError = state.global().preBootError,
        .auth = state.auth().status,
        .status = state.access().status(),
    };
}

void QuarnelTray::refresh() {
    const TrayMenuView view = trayMenuView(currentFacts(state_));
    status_->setText(view.statusLine);
    connect_->setText(view.connectLabel);
    connect_->setEnabled(view.connectEnabled);
    show_->setText(view.showLabel);
    quit_->setText(view.quitLabel);
    toolTip_ = view.toolTip;
    // iconState_ starts as disconnected, which may also be the first real state. Without
    // iconDrawn_ that first refresh would see no change and leave the icon empty. Later refreshes
    // skip redrawing when just the texts differ.
    const bool iconChanged = !iconDrawn_ || view.icon != iconState_;
    iconState_ = view.icon;
    iconDrawn_ = true;
    if (iconChanged) {
        const QIcon picture = trayIcon(iconState_);
        status_->setIcon(picture);
        if (icon_) icon_->setIcon(picture);
    }
    if (icon_) icon_->setToolTip(toolTip_);
}

// Without a tray the answer is no whatever the preference says, as a hidden window would have no
// icon to bring it back.
bool QuarnelTray::closeHidesWindow() const { return systemTray_ && QuarnelPreferences::getKeepRunningInTray(); }

bool QuarnelTray::startsHidden() const { return systemTray_ && QuarnelPreferences::getStartMinimised(); }

void QuarnelTray::showWindow() {
    if (window_) window_->bringToFront();
}

void QuarnelTray::connectOrDisconnect() {
    // The entry may have been chosen just before it was disabled.
    if (!trayMenuView(currentFacts(state_)).connectEnabled) return;
    // The lambda takes parameters instead of captures because the coroutine outlives the temporary
    // lambda object, while parameters are stored in the coroutine's own frame. The shared pointer
    // copied there keeps the context usable after the wait, even if the tray is destroyed
    // meanwhile. The access provider is passed by reference and must outlive the operation.
    detach(
        [](VeiledAccessProvider& access, std::shared_ptr<WidgetViewContext> context) -> QCoro::Task<void> {
            const RouteOutcome outcome = co_await access.connectOrDisconnect();
            context->show(outcome);
        }(state_.access(), context_),
        "tray connect or disconnect");
}

void QuarnelTray::quit() {
    logger().i("Quit from the tray");
    if (desktop_) desktop_->quit();
}

}  // namespace quarnel

#include "moc_quarnel_tray.cpp"
