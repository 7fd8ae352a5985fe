#pragma once

class QApplication;

namespace quarnel {

class AppState;

class MyApp;
class QuarnelTray;

// Everything the application does before its window is shown: names and
// version, preferences and the stored language, launch at startup, theme,
// the window with its tray icon, connecting
// at start when asked, and closing on SIGTERM and SIGINT like the tray's
// Quit. The caller shows the window (showAtStart).
MyApp* startApplication(QApplication& app, AppState& state);

// The theme's "system" choice follows the desktop's stated light or dark
// scheme, live (startApplication does this).
void followDesktopColorScheme(QApplication& app);

// The window's tray (built by startApplication; without a desktop tray it
// shows nothing).
QuarnelTray* trayOf(MyApp* window);

// Starts the boot and shows the window once the boot has chosen its first
// screen (at most a fifth of a second later); when the user asked to start
// minimised and the desktop has a tray, the window stays hidden, unless this
// start was asked to show it (`--show`).
void showAtStart(MyApp* window, bool showAsked = false);

}  // namespace quarnel
