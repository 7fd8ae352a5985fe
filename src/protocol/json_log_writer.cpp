/*
 * Writes JSON into one text buffer under a byte limit. value() walks the document recursively, and
 * every piece passes through raw(), the one place that appends. Once cut_ is set, raw() and
 * value() add nothing more and the loops stop, so a cut text lacks its closing brackets.
 */
#include "protocol/json_log_writer.h"

#include "protocol/rpc_common.h"

#include <algorithm>

namespace quarnel {

using nlohmann::ordered_json;

JsonLogWriter::JsonLogWriter(std::size_t maxBytes, std::span<const std::string_view> maskedKeys,
                             std::string_view mask)
    : maxBytes_(maxBytes), maskedKeys_(maskedKeys.begin(), maskedKeys.end()), mask_(mask) {}

// Names must match exactly, case included.
bool JsonLogWriter::isMasked(std::string_view key) const {
    return std::find(maskedKeys_.begin(), maskedKeys_.end(), key) != maskedKeys_.end();
}

JsonLogWriter& JsonLogWriter::raw(std::string_view text) {
    if (cut_) return *this;
    // The min keeps the unsigned subtraction from wrapping below zero.
    const std::size_t room = maxBytes_ - std::min(maxBytes_, text_.size());
    // text[end] is in range because the text is longer than the room. With room 4 and a text of
    // "abc" plus a two-byte character, byte 4 is a continuation byte, so `end` drops to 3 and
    // "abc" is kept.
    if (text.size() > room) {
        // Back to the start of a character, so the text stays valid UTF-8.
        std::size_t end = room;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut_ = true;
    }
    text_.append(text);
    return *this;
}

void JsonLogWriter::string(std::string_view s) {
    // Escaping never shortens, so a piece as long as the room is enough.
    const std::size_t room = maxBytes_ - std::min(maxBytes_, text_.size());
    // The quotes count too: with room 5, abcde is not longer, but its quoted form has 7 bytes and
    // raw() keeps the opening quote and abcd.
    const bool longer = s.size() > room;
    // A cut inside a UTF-8 sequence is replaced like any invalid byte.
    raw(dumpCompact(ordered_json(std::string(s.substr(0, room)))));
    if (longer) cut_ = true;
}

JsonLogWriter& JsonLogWriter::value(const ordered_json& v) {
    if (cut_) return *this;
    switch (v.type()) {
    case ordered_json::value_t::object: {
        raw("{");
        bool first = true;
        for (auto it = v.begin(); it != v.end() && !cut_; ++it) {
            if (!first) raw(",");
            first = false;
            string(it.key());
            raw(":");
            // A masked value is not visited at all, so a whole object or array gives way to the
            // mask, which is quoted and escaped like any string.
            if (isMasked(it.key()))
                string(mask_);
            else
                value(it.value());
        }
        raw("}");
        break;
    }
    case ordered_json::value_t::array: {
        raw("[");
        bool first = true;
        for (auto it = v.begin(); it != v.end() && !cut_; ++it) {
            if (!first) raw(",");
            first = false;
            value(*it);
        }
        raw("]");
        break;
    }
    case ordered_json::value_t::string:
        // Taken by reference, so a huge string is not copied before string() trims it to the room.
        string(v.get_ref<const std::string&>());
        break;
    default:
        raw(dumpCompact(v));  // numbers, booleans, null: short
        break;
    }
    return *this;
}

}  // namespace quarnel
