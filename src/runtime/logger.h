#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <string>
#include <string_view>

namespace quarnel {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

// Lets every event through, whatever its level.
struct MyFilter {
    static constexpr bool shouldLog(LogLevel) { return true; }
};

// One line per event: coloured level tag, two blanks, message. A JSON object
// or array is written indented by two spaces, still as one write.
class Logger {
public:
    // fd is the output; colour is used only when it is a terminal, so logs
    // redirected to a file or pipe stay clean text.
    explicit Logger(int fd = 1);

    void log(LogLevel level, std::string_view message);
    void log(LogLevel level, const QString& message);
    void log(LogLevel level, const char* message) { log(level, std::string_view(message)); }
    void log(LogLevel level, const std::string& message) { log(level, std::string_view(message)); }
    void log(LogLevel level, const nlohmann::ordered_json& message);
    void log(LogLevel level, const nlohmann::json& message);

    template <typename M> void t(const M& m) { log(LogLevel::Trace, m); }
    template <typename M> void d(const M& m) { log(LogLevel::Debug, m); }
    template <typename M> void i(const M& m) { log(LogLevel::Info, m); }
    template <typename M> void w(const M& m) { log(LogLevel::Warning, m); }
    template <typename M> void e(const M& m) { log(LogLevel::Error, m); }
    template <typename M> void f(const M& m) { log(LogLevel::Fatal, m); }

    // The line as it is written (without colour), for tests.
    static std::string formatLine(LogLevel level, std::string_view message, bool colour);
    static const char* tag(LogLevel level);

private:
    void write(LogLevel level, std::string_view message);
    int fd_;
    bool colour_;
};

// The process-wide log, created at first use.
Logger& logger();

// A log object of the calling thread (the transport's I/O threads each use their own).
Logger& threadLogger();

}  // namespace quarnel
