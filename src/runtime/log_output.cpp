/*
 * Carries log lines from the threads that log to a file descriptor, with one buffer and one
 * detached worker per descriptor. put() queues under the object's mutex and wakes run(), which
 * moves lines into a batch and writes it with the mutex released, so a stalled write holds up only
 * the worker. flush() sleeps on idle_ until run() reports that nothing is left. The registry of
 * outputs has its own mutex, which is not held during a flush.
 */
#include "runtime/log_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>
#include <poll.h>
#include <unistd.h>

namespace quarnel {

namespace {

std::mutex& outputsMutex() {
    static std::mutex m;
    return m;
}

// Never destroyed: lines may still be logged while statics go away.
std::map<int, LogOutput*>& outputs() {
    static auto* map = new std::map<int, LogOutput*>;
    return *map;
}

}  // namespace

LogOutput& LogOutput::forFd(int fd) {
    std::lock_guard lock(outputsMutex());
    // Indexing inserts a null pointer for a new descriptor; the reference lets the assignment
    // below fill that same map slot.
    LogOutput*& output = outputs()[fd];
    if (!output) {
        output = new LogOutput(fd);
        // What is still buffered at a normal exit goes out first.
        static const bool flushedAtExit = std::atexit([] { flushLogs(); }) == 0;
        (void)flushedAtExit;
    }
    return *output;
}

void flushLogs(std::chrono::milliseconds limit) {
    std::vector<LogOutput*> all;
    {
        // Only the pointers are copied under the registry lock, so a slow flush does not block
        // forFd() on other threads.
        std::lock_guard lock(outputsMutex());
        for (const auto& [fd, output] : outputs()) all.push_back(output);
    }
    for (LogOutput* output : all) output->flush(limit);
}

LogOutput::LogOutput(int fd) : fd_(fd) {
    // Started in the body, once every member is initialised, because run() uses them at once.
    thread_ = std::thread([this] { run(); });
    thread_.detach();  // ends with the process
}

namespace {
std::string droppedNote(std::size_t count) {
    return "[W]  " + std::to_string(count) + " log lines dropped: the log output was not taking them\n";
}
}  // namespace

// With 1,048,000 bytes queued, a line of 576 bytes just reaches the cap of 1,048,576 and is taken;
// one of 577 is dropped.
void LogOutput::put(std::string line) {
    std::lock_guard lock(mutex_);
    // An empty buffer takes any line, however long.
    if (bytes_ > 0 && bytes_ + line.size() > kMaxBufferedBytes) {
        ++dropped_;
        ++droppedTotal_;
        work_.notify_one();
        return;
    }
    // The note stands where the lines are missing.
    if (dropped_ > 0) {
        std::string note = droppedNote(std::exchange(dropped_, 0));
        bytes_ += note.size();
        lines_.push_back(std::move(note));
    }
    bytes_ += line.size();
    lines_.push_back(std::move(line));
    work_.notify_one();
}

bool LogOutput::flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: run() empties it before writing, so writing_ stands for the
    // batch still under way.
    return idle_.wait_for(lock, limit, [this] { return lines_.empty() && !writing_ && dropped_ == 0; });
}

std::size_t LogOutput::droppedLines() const {
    std::lock_guard lock(mutex_);
    return droppedTotal_;
}

void LogOutput::run() {
    for (;;) {
        std::string batch;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return !lines_.empty() || dropped_ > 0; });
            // The size is checked before each line, so lines stay whole and the last one may carry
            // the batch past 64 KiB.
            while (!lines_.empty() && batch.size() < 64 * 1024) {
                batch += lines_.front();
                bytes_ -= lines_.front().size();
                lines_.pop_front();
            }
            // Dropped after everything queued: the note comes last.
            if (lines_.empty() && dropped_ > 0) batch += droppedNote(std::exchange(dropped_, 0));
            // Set under the same lock that emptied the queue, or flush() could return before the
            // batch is written.
            writing_ = true;
        }
        writeAll(batch);
        std::lock_guard lock(mutex_);
        writing_ = false;
        if (lines_.empty() && dropped_ == 0) idle_.notify_all();
    }
}

void LogOutput::writeAll(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd_, POLLOUT, 0};
                ::poll(&ready, 1, 1000);
                continue;
            }
            // Nowhere to write (closed, broken): the lines are let go.
            return;
        }
        // write() may take only part of the text; the loop goes on with the rest.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace quarnel
