#pragma once

#include "errors/json_type_error.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace quarnel {

using Json = nlohmann::ordered_json;

// Strict member access for record readers. nlohmann converts between number
// kinds silently (48.0 reads as the integer 48), so every accessor checks the
// JSON type first and throws JsonTypeError on a mismatch.
namespace strict {

// `value` must be an object.
const Json& requireObject(const Json& value, std::string_view what);

// True when `obj` is an object holding `key` with a non-null value.
bool present(const Json& obj, std::string_view key);

// The member `key` of object `obj`; absent fails.
const Json& member(const Json& obj, std::string_view key);

QString string(const Json& obj, std::string_view key);
bool boolean(const Json& obj, std::string_view key);
// Integer form only (signed or unsigned within 64-bit signed range).
qint64 integer(const Json& obj, std::string_view key);
// Floating-point form only: a number written without fraction or exponent fails.
double floating(const Json& obj, std::string_view key);
const Json& object(const Json& obj, std::string_view key);
const Json& array(const Json& obj, std::string_view key);

// Absent or null give none; any other non-matching type fails.
std::optional<QString> optString(const Json& obj, std::string_view key);
std::optional<qint64> optInteger(const Json& obj, std::string_view key);

// Value conversions for array elements and nested values.
QString asString(const Json& value, std::string_view what);
qint64 asInteger(const Json& value, std::string_view what);

}  // namespace strict

QString toQString(const Json& stringValue);
Json toJson(const QString& text);
Json toJson(const std::optional<QString>& text);  // none → null

// Log text of a JSON value: objects as "{key: value, key: value}", arrays as
// "[a, b]", strings without quotes, null as "null".
QString textForm(const Json& value);

// Each element turned into its text form: strings stay themselves, numbers
// become decimal text, null becomes "null".
QStringList listDynamicToListString(const Json& list);

}  // namespace quarnel
