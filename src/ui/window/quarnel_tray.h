#pragma once

#include "ui/window/tray_rules.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quarnel {

class AppState;

class MainAppOnDesktop;
class MyApp;
class WidgetViewContext;

// The tray icon and its menu: the privacy route's state, Connect/Disconnect
// (the privacy screen's own operation), Show window and Quit (the window's
// close sequence). With `systemTray` false (the desktop has no tray) the
// menu is still built, so it can be driven, but nothing is shown and the
// window closes and starts as it always did. While it lives it decides
// whether the window's close button only hides the window.
class QuarnelTray : public QObject {
    Q_OBJECT
public:
    QuarnelTray(AppState& state, MyApp* window, bool systemTray, QObject* parent = nullptr);
    ~QuarnelTray() override;

    // Whether the desktop shows tray icons (QSystemTrayIcon::isSystemTrayAvailable()).
    static bool desktopHasTray();

    bool hasSystemTray() const { return systemTray_; }
    // Null without a system tray.
    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return menu_; }
    QAction* statusAction() const { return status_; }
    QAction* connectAction() const { return connect_; }
    QAction* showAction() const { return show_; }
    QAction* quitAction() const { return quit_; }

    // What the icon shows now, and its tooltip.
    TrayIconState iconState() const { return iconState_; }
    QString toolTip() const { return toolTip_; }

    // Closing the window only hides it: a tray exists and the user asked so.
    bool closeHidesWindow() const;
    // The window stays hidden at start: a tray exists and the user asked so.
    bool startsHidden() const;

    void showWindow();
    void connectOrDisconnect();
    void quit();

    // The state objects' values of now.
    static TrayFacts currentFacts(const AppState& state);

private:
    void refresh();

    QPointer<MyApp> window_;
    QPointer<MainAppOnDesktop> desktop_;
    bool systemTray_;
    std::shared_ptr<WidgetViewContext> context_;
    QMenu* menu_;
    QAction* status_;
    QAction* connect_;
    QAction* show_;
    QAction* quit_;
    QSystemTrayIcon* icon_ = nullptr;
    TrayIconState iconState_ = TrayIconState::disconnected;
    bool iconDrawn_ = false;
    QString toolTip_;
    AppState& state_;
};

}  // namespace quarnel
