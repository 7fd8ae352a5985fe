/*
 * Reads JSON members with an exact type check and turns JSON values into Qt strings or log text.
 * The typed readers in strict go through member(), which finds the value or throws, then test its
 * type before converting; every strict failure ends in fail(), which builds the JsonTypeError. The
 * optional readers ask present() first and hand over to the required ones. Nothing is stored
 * between calls.
 */
#include "errors/json_reader.h"

#include <limits>
#include <string>

namespace quarnel {

namespace {

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// The library names every number just "number", so the two kinds are split here; otherwise a
// message about 48.0 in place of 48 would not show the difference.
const char* typeName(const Json& v) {
    if (v.is_number_float()) return "floating-point number";
    if (v.is_number_integer()) return "integer";
    return v.type_name();
}

// A null got means the member was not found, and the message then ends in "is absent" instead of
// naming a type.
[[noreturn]] void fail(std::string_view what, const char* expected, const Json* got) {
    std::string message = std::string(what) + " must be " + expected;
    message += got ? std::string(", got ") + typeName(*got) : std::string(", is absent");
    throw JsonTypeError(message);
}

}  // namespace

namespace strict {

const Json& requireObject(const Json& value, std::string_view what) {
    if (!value.is_object()) fail(what, "an object", &value);
    return value;
}

// A value that is no object gives false here rather than an error, so callers that need an object
// must check that themselves.
bool present(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return false;
    auto it = obj.find(key);
    return it != obj.end() && !it->is_null();
}

// Only absence fails here. A null member is returned like any other, and the typed readers then
// reject it. The reference points into obj and lasts no longer than it.
const Json& member(const Json& obj, std::string_view key) {
    requireObject(obj, "the value holding " + quoted(key));
    auto it = obj.find(key);
    if (it == obj.end()) fail(quoted(key), "present", nullptr);
    return *it;
}

QString asString(const Json& value, std::string_view what) {
    if (!value.is_string()) fail(what, "a string", &value);
    return toQString(value);
}

qint64 asInteger(const Json& value, std::string_view what) {
    // The unsigned form is tested first because is_number_integer() is true for it too, and
    // reading it as signed would wrap: 9223372036854775807 passes, one more would turn negative
    // and so fails here.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(what, "a 64-bit integer", &value);
        return static_cast<qint64>(u);
    }
    if (!value.is_number_integer()) fail(what, "an integer", &value);
    return value.get<std::int64_t>();
}

QString string(const Json& obj, std::string_view key) {
    return asString(member(obj, key), quoted(key));
}

bool boolean(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    if (!v.is_boolean()) fail(quoted(key), "a boolean", &v);
    return v.get<bool>();
}

qint64 integer(const Json& obj, std::string_view key) {
    return asInteger(member(obj, key), quoted(key));
}

double floating(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    if (!v.is_number_float()) fail(quoted(key), "a floating-point number", &v);
    return v.get<double>();
}

const Json& object(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    if (!v.is_object()) fail(quoted(key), "an object", &v);
    return v;
}

const Json& array(const Json& obj, std::string_view key) {
    const Json& v = member(obj, key);
    if (!v.is_array()) fail(quoted(key), "an array", &v);
    return v;
}

std::optional<QString> optString(const Json& obj, std::string_view key) {
    // Without this check present() would answer false for a non-object, and a malformed record
    // would pass as a missing member.
    requireObject(obj, "the value holding " + quoted(key));
    if (!present(obj, key)) return std::nullopt;
    return string(obj, key);
}

std::optional<qint64> optInteger(const Json& obj, std::string_view key) {
    requireObject(obj, "the value holding " + quoted(key));
    if (!present(obj, key)) return std::nullopt;
    return integer(obj, key);
}

}  // namespace strict

QString toQString(const Json& stringValue) {
    // get_ref throws the library's own error, not JsonTypeError, when the value is no string, so
    // the type must be checked beforehand.
    return QString::fromStdString(stringValue.get_ref<const std::string&>());
}

Json toJson(const QString& text) {
    return Json(text.toStdString());
}

Json toJson(const std::optional<QString>& text) {
    return text ? toJson(*text) : Json(nullptr);
}

// Calls itself for nested values, so {"a":[1,null,"x"]} becomes {a: [1, null, x]}. Members keep
// their insertion order because Json is the ordered variant.
QString textForm(const Json& value) {
    if (value.is_string()) return toQString(value);
    if (value.is_object()) {
        QStringList parts;
        for (const auto& [key, member] : value.items())
            parts << QString::fromStdString(key) + QStringLiteral(": ") + textForm(member);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList parts;
        for (const auto& element : value) parts << textForm(element);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QStringList listDynamicToListString(const Json& list) {
    QStringList out;
    for (const auto& element : list) out << textForm(element);
    return out;
}

}  // namespace quarnel
