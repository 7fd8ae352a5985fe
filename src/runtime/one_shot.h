#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace quarnel {

// A one-shot completion slot: completed (or failed) at most once, awaited by
// at most one coroutine. The waiter is resumed from the event loop, never
// from inside the code that completes it, so completing is safe in any handler.
template <typename T>
class OneShot {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool settled = false;
    };

public:
    OneShot() : state_(std::make_shared<State>()) {}

    bool settled() const { return state_->settled; }

    // Returns false (and changes nothing) when the slot was already settled.
    bool complete(T value) {
        if (state_->settled) return false;
        state_->value.emplace(std::move(value));
        settle();
        return true;
    }
    bool fail(std::exception_ptr error) {
        if (state_->settled) return false;
        state_->error = std::move(error);
        settle();
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> s) : s_(std::move(s)) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter(Awaiter&& o) noexcept : s_(std::move(o.s_)) {}
        // A waiter whose frame is destroyed is not resumed.
        ~Awaiter() {
            if (s_) s_->waiter = nullptr;
        }
        bool await_ready() const noexcept { return s_->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { s_->waiter = h; }
        T await_resume() {
            if (s_->error) std::rethrow_exception(s_->error);
            return std::move(*s_->value);
        }

    private:
        std::shared_ptr<State> s_;
    };

    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    void settle() {
        state_->settled = true;
        if (!state_->waiter) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [s = state_] {
                if (auto h = std::exchange(s->waiter, nullptr)) h.resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_;
};

// OneShot<void> stand-in: completes with no value.
struct Done {};

}  // namespace quarnel
