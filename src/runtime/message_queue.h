#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace quarnel {

// The only thing the I/O threads and the owning thread share: an ordered
// queue of messages. A producer may wait for room (pushBounded), so that a
// consumer that falls behind slows the producer down instead of letting the
// queue grow.
template <typename T>
class MessageQueue {
public:
    // Never waits: for messages that must get through.
    void push(T value, std::size_t weight = 0) {
        std::lock_guard lock(mutex_);
        add(std::move(value), weight);
    }

    // Waits while the queue holds `maxCount` messages or `maxWeight` of
    // weight (an empty queue takes any message), then pushes. A producer that
    // found the queue full waits until the consumer has taken it down to half,
    // so that each of them then runs for a long stretch instead of the two
    // waking each other for every message. False when the queue was closed
    // meanwhile (the message is dropped).
    bool pushBounded(T value, std::size_t weight, std::size_t maxCount, std::size_t maxWeight) {
        std::unique_lock lock(mutex_);
        if (!closed_ && !fits(weight, maxCount, maxWeight)) {
            roomCount_ = std::max<std::size_t>(maxCount / 2, 1);
            roomWeight_ = maxWeight / 2;
            room_.wait(lock, [&] { return closed_ || fits(weight, roomCount_, roomWeight_); });
            roomCount_ = kNobodyWaits;
        }
        if (closed_) return false;
        add(std::move(value), weight);
        return true;
    }

    // Wakes every producer waiting for room; later bounded pushes are dropped.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        room_.notify_all();
    }

    T pop() {
        std::unique_lock lock(mutex_);
        cond_.wait(lock, [this] { return !items_.empty(); });
        return take();
    }

    std::optional<T> tryPop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        return take();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    // Whether one more message of `weight` stays below `count` messages and
    // `total` weight (an empty queue takes any message). With the mutex held.
    bool fits(std::size_t weight, std::size_t count, std::size_t total) const {
        return items_.empty() || (items_.size() < count && weight_ + weight <= total);
    }

    void add(T value, std::size_t weight) {
        items_.emplace_back(std::move(value), weight);
        weight_ += weight;
        cond_.notify_one();
    }

    T take() {
        auto [value, weight] = std::move(items_.front());
        items_.pop_front();
        weight_ -= weight;
        // Only when a waiting producer would now fit: waking it for every
        // message taken would cost a switch to its thread each time.
        if (roomCount_ != kNobodyWaits && fits(0, roomCount_, roomWeight_)) room_.notify_all();
        return std::move(value);
    }

    mutable std::mutex mutex_;
    std::condition_variable cond_;  // something to take
    std::condition_variable room_;  // room for a bounded push
    std::deque<std::pair<T, std::size_t>> items_;
    std::size_t weight_ = 0;
    bool closed_ = false;
    static constexpr std::size_t kNobodyWaits = std::size_t(-1);
    std::size_t roomCount_ = kNobodyWaits;  // what a waiting producer waits for
    std::size_t roomWeight_ = 0;
};

}  // namespace quarnel
