#pragma once
// Stand-ins for what the window gives the state layer: its timers and its dialogs.

#include "state/view_hooks.h"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace quarnel::test {

// Scheduled work is kept until the test fires it: no test sleeps through a reboot.
struct ManualScheduler {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
    Scheduler get() {
        return [this](std::chrono::milliseconds d, std::function<void()> fn) { pending.emplace_back(d, std::move(fn)); };
    }
    void fireAll() {
        auto due = std::move(pending);
        pending.clear();
        for (auto& [delay, fn] : due) fn();
    }
};

struct RecordingShell : AppShell {
    int closed = 0;
    void closeAllDialogs() override { ++closed; }
};

}  // namespace quarnel::test
