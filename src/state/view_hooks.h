#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace quarnel {

// What a state operation needs from the view that called it. The window
// implements it; state objects never see widgets.
class ViewContext {
public:
    virtual ~ViewContext() = default;
    // The window's alert bar.
    virtual void showAlert(const QString& message) = 0;
    // Width of the view that holds the context, in logical pixels.
    virtual int viewWidth() const = 0;
    // Resizes the application window.
    virtual void resizeWindow(int width, int height) = 0;
};

// The main view as the lifecycle sees it.
class AppShell {
public:
    virtual ~AppShell() = default;
    // Closes every dialog and page above the root page, topmost first.
    virtual void closeAllDialogs() = 0;
};

// Runs a function after a delay on the UI event loop. Tests replace it to
// avoid sleeping through reboots.
using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

Scheduler defaultScheduler();

}  // namespace quarnel
