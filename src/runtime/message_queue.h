#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace quarnel {

// The only thing the I/O threads and the owning thread share: an ordered
// queue of messages.
template <typename T>
class MessageQueue {
public:
    // Returns true when the queue was empty before, so the producer knows the
    // consumer must be woken.
    bool push(T value) {
        std::lock_guard lock(mutex_);
        const bool wasEmpty = items_.empty();
        items_.push_back(std::move(value));
        cond_.notify_one();
        return wasEmpty;
    }

    T pop() {
        std::unique_lock lock(mutex_);
        cond_.wait(lock, [this] { return !items_.empty(); });
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

    std::optional<T> tryPop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<T> items_;
};

}  // namespace quarnel
