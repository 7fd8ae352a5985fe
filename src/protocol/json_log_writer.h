#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// Compact JSON text for a log line, written straight from the value: members
// with a masked name (at any depth) show the mask instead of their value, and
// the text stops at a byte budget. Only what fits is walked, so logging a
// huge message costs no more than logging a small one, and masking happens
// before the cut: no secret shows, not even in part.
class JsonLogWriter {
public:
    JsonLogWriter(std::size_t maxBytes, std::span<const std::string_view> maskedKeys, std::string_view mask);

    // Appends text as it is.
    JsonLogWriter& raw(std::string_view text);
    // Appends `value` as compact JSON (strings escaped as dumpCompact does).
    JsonLogWriter& value(const nlohmann::ordered_json& value);

    const std::string& text() const { return text_; }
    // Whether anything was left out for the budget.
    bool cut() const { return cut_; }

private:
    void string(std::string_view s);
    bool isMasked(std::string_view key) const;

    std::size_t maxBytes_;
    std::vector<std::string> maskedKeys_;
    std::string mask_;
    std::string text_;
    bool cut_ = false;
};

}  // namespace quarnel
