#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace quarnel {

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

// Timers that go with `owner`: none fires once it is gone.
Scheduler defaultScheduler(QObject* owner);

}  // namespace quarnel
