#pragma once

#include "state/view_hooks.h"
#include "ui/window/qn_sidebar.h"
#include "ui/window/qn_topbar.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace quarnel {

class AppState;

class LayoutMain;

// The window's content: boots the application when first shown, then shows
// the screen of the current route: the welcome screen (start-up or sign-in)
// or the signed-in frame with the top bar, the sidebar and the page.
class MainApp : public QWidget, public AppShell {
    Q_OBJECT
public:
    explicit MainApp(AppState& state, QWidget* parent = nullptr);

    void closeAllDialogs() override;

    // The widget shown for the current route (welcome screen or frame).
    QWidget* current() const { return current_; }
    QNTopbar* topbar() const { return topbar_; }
    QNSidebar* sidebar() const { return sidebar_; }

    // The sidebar's items as of now.
    QList<NavItem> navItems() const;

    void onTopbarItem(QNTopbarItem item);
    QCoro::Task<void> signOut();

    // Boots once: on the first showing, or earlier (at start, before the
    // window shows).
    void startBoot();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onNavTap(const NavItem& item);
    QWidget* buildWelcome(QWidget* screen);
    QWidget* buildFrame(QWidget* page);
    QWidget* buildPage(AppRoute route) const;
    // The screen of the route and the sidebar's dots.
    void refresh();
    // A new screen only when the route changes; between the two features
    // only the page is replaced.
    void showRoute();
    // Gives focus to the screen just shown unless it took focus itself.
    void focusScreen();
    // The sidebar's selection and activity dots, in place.
    void updateSidebar();

    bool booted_ = false;
    bool shownOnce_ = false;
    int shownRoute_ = -1;
    QPointer<QWidget> current_;
    QPointer<QNTopbar> topbar_;
    QPointer<QNSidebar> sidebar_;
    QPointer<LayoutMain> frame_;
    QString planUrl_;
    QString profileUrl_;
    AppState& state_;
};

// Wraps MainApp and turns the window's events into their reactions: the
// close button starts the close sequence; maximising hides the map toggle.
class MainAppOnDesktop : public QWidget {
    Q_OBJECT
public:
    using ExitFunction = std::function<void(int code)>;
    // Asked on every close request: true when closing only hides the window.
    using CloseHidesWindow = std::function<bool()>;

    explicit MainAppOnDesktop(AppState& state, QWidget* parent = nullptr);

    MainApp* mainApp() const { return app_; }
    // Replaces QCoreApplication::exit (tests).
    void setExitFunction(ExitFunction exit) { exit_ = std::move(exit); }
    void setCloseHidesWindow(CloseHidesWindow rule) { closeHides_ = std::move(rule); }
    bool isClosing() const { return closing_; }

    // Hides the window, runs the application's close (the routes, then the
    // link) and exits with 0.
    QCoro::Task<void> closeSequence();
    // Runs the close sequence whatever the close button would do (the tray's
    // Quit, a termination signal, the session's end, a quit request from
    // another start); once only.
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainApp* app_;
    ExitFunction exit_;
    CloseHidesWindow closeHides_;
    bool closing_ = false;
    bool wasMaximized_ = false;
    AppState& state_;
};

// The root view: the application window, 600 x 720, titled "Quarnel Orlix".
// Its locale (dates, numbers, the toolkit's own texts) is the interface's.
class MyApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 720;
    // The smallest window at which no screen or dialog overlaps or cuts a
    // text in any of the five languages: beside the 77-pixel sidebar, a
    // service card's connect button must hold "Se connecter", and the privacy
    // panel "Show map" below its last control; the sign-in card with an error
    // line and the top bar need 560 in height. Smaller, the pages would only
    // scroll or cut their texts.
    static constexpr int kMinWidth = 480;
    static constexpr int kMinHeight = 560;

    explicit MyApp(AppState& state, QWidget* parent = nullptr);
    MainAppOnDesktop* desktop() const { return desktop_; }
    MainApp* mainApp() const;
    AppState& state() const { return state_; }

    // Shows the window (also when hidden in the tray or minimised), raises it
    // and asks for the focus.
    void bringToFront();

private:
    // The locale follows the interface language.
    void refresh();

    MainAppOnDesktop* desktop_;
    AppState& state_;
};

}  // namespace quarnel
