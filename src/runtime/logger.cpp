/*
 * Turns each event into one finished string and hands it to the LogOutput of the logger's
 * descriptor. The log() overloads differ only in how they get text from their argument; they all
 * end in write(), which filters, formats and queues. Loggers on the same descriptor share one
 * output, so their lines join a single queue.
 */
#include "runtime/logger.h"

#include "runtime/log_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace quarnel {

namespace {
const char* colourOf(LogLevel level) {
    switch (level) {
    case LogLevel::Trace: return "\x1b[90m";
    case LogLevel::Debug: return "\x1b[36m";
    case LogLevel::Info: return "\x1b[32m";
    case LogLevel::Warning: return "\x1b[33m";
    case LogLevel::Error: return "\x1b[31m";
    case LogLevel::Fatal: return "\x1b[1;35m";
    }
    return "";
}
}  // namespace

// The terminal check is made once, so the choice of colour holds for the logger's life.
Logger::Logger(int fd) : fd_(fd), colour_(::isatty(fd) == 1) {}

const char* Logger::tag(LogLevel level) {
    switch (level) {
    case LogLevel::Trace: return "[T]";
    case LogLevel::Debug: return "[D]";
    case LogLevel::Info: return "[I]";
    case LogLevel::Warning: return "[W]";
    case LogLevel::Error: return "[E]";
    case LogLevel::Fatal: return "[FATAL]";
    }
    return "[?]";
}

std::string Logger::formatLine(LogLevel level, std::string_view message, bool colour) {
    std::string line;
    // 24 covers the longest decoration: 7 for the colour, 7 for the tag, 4 for the reset, 2 blanks
    // and the line end make 21.
    line.reserve(message.size() + 24);
    if (colour) line += colourOf(level);
    line += tag(level);
    if (colour) line += "\x1b[0m";
    line += "  ";
    line += message;
    line += '\n';
    return line;
}

void Logger::write(LogLevel level, std::string_view message) {
    if (!MyFilter::shouldLog(level)) return;
    // Written off this thread: a reader of the log that stalls holds up nobody.
    LogOutput::forFd(fd_).put(formatLine(level, message, colour_));
}

void Logger::log(LogLevel level, std::string_view message) { write(level, message); }

void Logger::log(LogLevel level, const QString& message) { write(level, message.toStdString()); }

void Logger::log(LogLevel level, const nlohmann::ordered_json& message) {
    // Strings are written bare, without JSON quotes or escapes; other scalars go on one line. The
    // replace handler substitutes invalid UTF-8 where dump() would otherwise throw.
    if (message.is_object() || message.is_array())
        write(level, message.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    else if (message.is_string())
        write(level, message.get_ref<const std::string&>());
    else
        write(level, message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Logger::log(LogLevel level, const nlohmann::json& message) {
    log(level, nlohmann::ordered_json::parse(message.dump()));
}

Logger& logger() {
    static Logger instance;
    return instance;
}

Logger& threadLogger() {
    // Each thread gets its own object, but all use the default descriptor 1 and so the same buffer
    // as logger().
    thread_local Logger instance;
    return instance;
}

}  // namespace quarnel
