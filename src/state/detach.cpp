/*
 * Runs coroutines that nobody awaits, logging what they throw, and supplies a scheduler built on
 * single-shot timers.
 */
#include "state/detach.h"

#include "runtime/logger.h"
#include "state/view_hooks.h"

#include <QTimer>

#include <exception>
#include <string>

namespace quarnel {

namespace {
// Takes the label as a string so that the coroutine keeps its own copy across suspensions.
QCoro::Task<void> guarded(QCoro::Task<void> task, std::string what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        logger().e(what + " failed: " + e.what());
    } catch (...) {
        logger().e(what + " failed");
    }
}
}  // namespace

void detach(QCoro::Task<void> task, const char* what) { guarded(std::move(task), what); }

Scheduler defaultScheduler(QObject* owner) {
    return [owner](std::chrono::milliseconds delay, std::function<void()> fn) {
        // With the owner as context, Qt drops the call if the owner is destroyed first.
        QTimer::singleShot(delay, owner, std::move(fn));
    };
}

}  // namespace quarnel
