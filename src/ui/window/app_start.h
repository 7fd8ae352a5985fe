#pragma once

class QApplication;

namespace quarnel {

class MyApp;

// Everything the application does before its window is shown: names and
// version, preferences and the stored language, launch at startup, theme,
// the state objects in their order, the window, and closing on SIGTERM and
// SIGINT like the window's close button. The caller shows the window.
MyApp* startApplication(QApplication& app);

}  // namespace quarnel
