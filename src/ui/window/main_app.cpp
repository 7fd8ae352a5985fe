#include "ui/window/main_app.h"

#include "state/app_state.h"

#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/veiled_access_provider.h"
#include "ui/components/layout_main.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/auth/auth_screen.h"
#include "ui/screens/auth/loading_screen.h"
#include "ui/screens/logs_dialog/logs_dialog.h"
// The page's header holds QPointers to these in inline accessors.
#include "ui/components/qn_button.h"
#include "ui/screens/veiled_access/veil_access_left.h"
#include "ui/screens/veiled_access/veil_access_map.h"
#include "ui/screens/veiled_access/veiled_access_page.h"
#include "ui/screens/veiled_service/veiled_service_page.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <exception>
#include <memory>

namespace quarnel {

// ---- MainApp ----

MainApp::MainApp(AppState& state, QWidget* parent)
    : QWidget(parent),
      planUrl_(consoleUrl(QStringLiteral("/dashboard/plan/"))),
      profileUrl_(consoleUrl(QStringLiteral("/dashboard/profile/"))), state_(state) {
    setObjectName(QStringLiteral("mainApp"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The screen follows the route; the sidebar's dots follow the route table.
    // The top bar follows the account by itself.
    bindState(this, [this] { refresh(); }, &state_.router(), &state_.global());
}

void MainApp::refresh() {
    showRoute();
    updateSidebar();
}

void MainApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        showRoute();
    }
    startBoot();
}

void MainApp::startBoot() {
    if (booted_) return;
    booted_ = true;
    detach(state_.application().boot(this), "boot");
}

void MainApp::closeAllDialogs() {
    // Popups (the account menu) count as dialogs too.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    if (DialogHost* host = DialogHost::of(this)) host->closeAll();
}

QList<NavItem> MainApp::navItems() const {
    const GlobalProvider& global = state_.global();
    return {
        {AppRoute::veiledAccess, QStringLiteral("Access"), QStringLiteral("assets/icons/icon_bulb.png"),
         global.getPrivacyRoute().has_value()},
        {AppRoute::veiledServices, QStringLiteral("Services"), QStringLiteral("assets/icons/icon_ghost.png"),
         global.isAnyServiceActive()},
    };
}

QWidget* MainApp::buildWelcome(QWidget* screen) {
    auto* welcome = new QWidget;
    welcome->setObjectName(QStringLiteral("welcomeScreen"));
    auto* column = new QVBoxLayout(welcome);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topbar_ = new QNTopbar(state_, true, welcome);
    column->addWidget(topbar_);
    column->addWidget(screen, 1);
    return welcome;
}

namespace {

QWidget* onWhite(QWidget* page) {
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, colors::surface);
    page->setPalette(pal);
    return page;
}

bool isSignedInRoute(AppRoute route) { return route == AppRoute::veiledAccess || route == AppRoute::veiledServices; }

}  // namespace

QWidget* MainApp::buildFrame(QWidget* page) {
    topbar_ = new QNTopbar(state_, false);
    connect(topbar_, &QNTopbar::itemChosen, this, &MainApp::onTopbarItem);
    connect(topbar_, &QNTopbar::planTapped, this, [this] { openUrl(planUrl_); });
    const QList<NavItem> items = navItems();
    sidebar_ = new QNSidebar(items, items.first(), [this](const NavItem& item) { onNavTap(item); });
    frame_ = new LayoutMain(topbar_, sidebar_, onWhite(page));
    frame_->setObjectName(QStringLiteral("signedInFrame"));
    return frame_;
}

QWidget* MainApp::buildPage(AppRoute route) const {
    switch (route) {
    case AppRoute::veiledAccess: return new VeiledAccessPage(state_);
    case AppRoute::veiledServices: return new VeiledServicePage(state_);
    default: return nullptr;
    }
}

void MainApp::showRoute() {
    const AppRoute route = state_.router().route;
    if (int(route) == shownRoute_ && current_) return;
    // Screens are built once the window shows: one that opens on a later
    // route, or starts in the tray, never builds the screens before it.
    if (!shownOnce_) return;
    const bool wasSignedIn = shownRoute_ >= 0 && isSignedInRoute(AppRoute(shownRoute_));
    shownRoute_ = int(route);

    if (wasSignedIn && isSignedInRoute(route) && frame_ && current_ == frame_) {
        // One feature to the other: only the page changes; the top bar and the
        // sidebar (and a focused sidebar entry) stay.
        QWidget* old = frame_->page();
        const bool focusInPage = old && old->isAncestorOf(QApplication::focusWidget());
        // The old page may be the caller (a handler of its own button): take
        // it out of the frame and delete it later.
        if (old) {
            old->hide();
            frame_->takePage()->deleteLater();
        }
        frame_->setPage(onWhite(buildPage(route)));
        frame_->page()->show();
        // Focus that was in the old page, on the other entry or nowhere (a
        // screen reader's Press moves no focus) goes to the entry of the page
        // now shown, selected first (its own binding may run after this one).
        QWidget* focus = window()->focusWidget();
        if (focusInPage || !current_->isAncestorOf(focus) || sidebar_->isAncestorOf(focus)) {
            updateSidebar();
            sidebar_->setFocusToSelected();
        }
        return;
    }

    QWidget* next = nullptr;
    switch (route) {
    case AppRoute::loading: next = buildWelcome(new LoadingScreen(state_)); break;
    case AppRoute::signin: next = buildWelcome(new AuthScreen(state_)); break;
    case AppRoute::veiledAccess:
    case AppRoute::veiledServices: next = buildFrame(buildPage(route)); break;
    }
    // The old screen may be the caller (a handler of its own button).
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    current_ = next;
    layout()->addWidget(next);
    next->show();
    focusScreen();
}

void MainApp::focusScreen() {
    // On the next turn, after the screen's own choice (a form's first field):
    // focus left on a screen that went would leave a screen reader silent.
    QTimer::singleShot(0, this, [this, screen = QPointer<QWidget>(current_)] {
        // The window's focus child: set also while the window is not active.
        if (!screen || screen.data() != current_.data() || screen->isAncestorOf(window()->focusWidget())) return;
        // The signed-in frame: its selected sidebar entry names the page.
        if (screen.data() == static_cast<QWidget*>(frame_.data()) && sidebar_) {
            sidebar_->setFocusToSelected();
            return;
        }
        for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
            if (screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

void MainApp::updateSidebar() {
    if (!sidebar_) return;
    const AppRoute route = state_.router().route;
    const QList<NavItem> items = navItems();
    NavItem selected = items.first();
    for (const NavItem& item : items)
        if (item.route == route) selected = item;
    sidebar_->setItems(items, selected);
}

void MainApp::onNavTap(const NavItem& item) {
    if (sidebar_ && item.label == sidebar_->selected().label) return;
    try {
        state_.router().navigateTo(item.route);
    } catch (const NavigateError& e) {
        showAlert(this, e.message);
    }
}

void MainApp::onTopbarItem(QNTopbarItem item) {
    switch (item) {
    case QNTopbarItem::myAccount: openUrl(profileUrl_); break;
    case QNTopbarItem::settings: showSettingsDialog(state_, this); break;
    case QNTopbarItem::changeLanguage: showChangeLanguageDialog(this); break;
    case QNTopbarItem::reportBug: showLogsDialog(state_, this); break;
    case QNTopbarItem::signOut: detach(signOut(), "sign out"); break;
    }
}

QCoro::Task<void> MainApp::signOut() {
    QPointer<MainApp> self(this);
    const std::optional<QString> failure = co_await state_.auth().signOut();
    if (failure && self) showAlert(self, t().error.error_message(*failure));
}

// ---- MainAppOnDesktop ----

MainAppOnDesktop::MainAppOnDesktop(AppState& state, QWidget* parent)
    : QWidget(parent),
      app_(new MainApp(state, this)),
      exit_([](int code) { QCoreApplication::exit(code); }),
      state_(state) {
    setObjectName(QStringLiteral("mainAppOnDesktop"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(app_);
    window()->installEventFilter(this);
}

bool MainAppOnDesktop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // The close button asks; the sequence below decides.
        event->ignore();
        if (closing_) return true;
        if (closeHides_ && closeHides_()) {
            // Routes stay as they are; the tray shows the window again.
            logger().i("Window hidden; the application keeps running in the tray");
            window()->hide();
            return true;
        }
        quit();
        return true;
    case QEvent::WindowStateChange: {
        const bool maximized = window()->isMaximized();
        if (maximized && !wasMaximized_) state_.access().setCanToggleMap(false);
        else if (!maximized && wasMaximized_) state_.access().setCanToggleMap(true);
        wasMaximized_ = maximized;
        break;
    }
    case QEvent::WindowActivate: update(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainAppOnDesktop::quit() {
    if (!closing_) detach(closeSequence(), "close");
}

QCoro::Task<void> MainAppOnDesktop::closeSequence() {
    closing_ = true;
    logger().i("Closing the window");
    // Hidden at once, so the close is seen to happen while the routes stop.
    QPointer<QWidget> win = window();
    const ExitFunction exit = exit_;
    win->hide();
    co_await state_.application().close();
    if (win) win->deleteLater();
    // After those who wait for the close's outcome (a --quit reply) have it.
    QTimer::singleShot(0, QCoreApplication::instance(), [exit] { exit(0); });
}

// ---- MyApp ----

MyApp::MyApp(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("Quarnel Orlix"));
    // A frame named by its title, as a screen reader announces a window.
    setKitAccessibleRole(this, QAccessible::Window);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::surface);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    desktop_ = new MainAppOnDesktop(state_, this);
    column->addWidget(desktop_);
    bindState(this, [this] { refresh(); }, language());
}

void MyApp::refresh() {
    const QLocale locale(languageCode(LocaleSettings::instance().currentLocale()));
    // The default serves widgets made later and text formatting outside widgets.
    QLocale::setDefault(locale);
    setLocale(locale);
}

MainApp* MyApp::mainApp() const { return desktop_->mainApp(); }

void MyApp::bringToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace quarnel

#include "moc_main_app.cpp"
