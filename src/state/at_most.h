#pragma once

#include "runtime/one_shot.h"

#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace quarnel {

// Waits for `task` at most `limit`. Empty when the time ran out; the task
// keeps running, and its end is not seen. A failure is raised as usual.
template <typename T>
QCoro::Task<std::optional<T>> atMost(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    OneShot<std::optional<T>> slot;
    [](QCoro::Task<T> inner, OneShot<std::optional<T>> out) -> QCoro::Task<void> {
        try {
            T value = co_await std::move(inner);
            out.complete(std::optional<T>(std::move(value)));
        } catch (...) {
            out.fail(std::current_exception());
        }
    }(std::move(task), slot);
    QTimer::singleShot(limit, QCoreApplication::instance(), [slot]() mutable { slot.complete(std::nullopt); });
    std::optional<T> result = co_await slot;
    co_return result;
}

// The same for a task without a value: true when it ended in time.
inline QCoro::Task<bool> atMost(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    const std::optional<Done> done = co_await atMost(
        [](QCoro::Task<void> inner) -> QCoro::Task<Done> {
            co_await std::move(inner);
            co_return Done{};
        }(std::move(task)),
        limit);
    co_return done.has_value();
}

}  // namespace quarnel
