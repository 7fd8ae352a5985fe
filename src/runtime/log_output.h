#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace quarnel {

// Where the log lines for one file descriptor go: a bounded buffer that a
// thread of its own writes out. Logging never waits for the descriptor, so a
// reader of standard output that stops reading cannot stop the window; once
// the buffer is full further lines are dropped and counted, and the count is
// written as a line of its own when the output takes lines again.
class LogOutput {
public:
    // Bytes of log text held at most while the output is not taking them.
    static constexpr std::size_t kMaxBufferedBytes = std::size_t(1) << 20;

    // The one output of `fd`, made at first use; lives as long as the process.
    static LogOutput& forFd(int fd);

    // Queues one whole line (its line end included) without waiting.
    void put(std::string line);

    // Waits until every queued line has been written, at most `limit`;
    // false when the output did not take them in time.
    bool flush(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

    // Lines dropped so far because the buffer was full.
    std::size_t droppedLines() const;

private:
    explicit LogOutput(int fd);
    void run();
    void writeAll(const std::string& text);

    const int fd_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // lines queued
    std::condition_variable idle_;  // everything written
    std::deque<std::string> lines_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;         // since the last note
    std::size_t droppedTotal_ = 0;
    bool writing_ = false;
    std::thread thread_;
};

// Writes out what every log output holds (at most `limit` each).
void flushLogs(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

}  // namespace quarnel
