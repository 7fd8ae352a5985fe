#pragma once

#include "runtime/logger.h"

#include <string>
#include <string_view>

namespace quarnel {

// Logs a built std::string (Logger's overloads cannot pick one for it).
inline void logDebug(Logger& log, const std::string& text) { log.log(LogLevel::Debug, std::string_view(text)); }
inline void logError(Logger& log, const std::string& text) { log.log(LogLevel::Error, std::string_view(text)); }

}  // namespace quarnel
