/*
 * Converts the service configuration and the connection settings between JSON and records. The two
 * readers differ in strictness: an unknown log level throws, while an unusable connection flag
 * just reads as false.
 */
#include "records/sdk_config.h"

#include <array>

namespace quarnel {

namespace {
// Indexed by the enumerator's value in both directions, so the order must match SDKLogLevel.
// Swapping two entries would silently swap their levels on the wire.
constexpr std::array<const char*, 7> kLevels = {"Data", "Trace", "Debug", "Info", "Warning", "Error", "None"};
}

const char* toWire(SDKLogLevel level) {
    // at() throws std::out_of_range for a value beyond the table instead of reading past it.
    return kLevels.at(static_cast<std::size_t>(level));
}

std::optional<SDKLogLevel> sdkLogLevelFromWire(std::string_view wire) {
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        if (wire == kLevels[i]) return static_cast<SDKLogLevel>(i);
    return std::nullopt;
}

SDKConfig SDKConfig::fromJson(const Json& obj) {
    strict::requireObject(obj, "the service configuration");
    SDKConfig config;
    const QString level = strict::string(obj, "logLevel");
    const auto parsed = sdkLogLevelFromWire(level.toStdString());
    if (!parsed) throw JsonTypeError("\"logLevel\" names no log level: " + level.toStdString());
    config.logLevel = *parsed;
    config.sdkNodePort = strict::optInteger(obj, "sdkNodePort");
    return config;
}

Json SDKConfig::toJson() const {
    Json out = Json::object();
    out["logLevel"] = toWire(logLevel);
    out["sdkNodePort"] = sdkNodePort ? Json(*sdkNodePort) : Json(nullptr);
    return out;
}

QuarnelSDKConnSettings QuarnelSDKConnSettings::fromJson(const Json& obj) {
    strict::requireObject(obj, "the connection settings");
    // Never throws for a flag: missing, null, 1 and "true" all give false.
    auto isTrue = [&](const char* key) {
        auto it = obj.find(key);
        return it != obj.end() && it->is_boolean() && it->get<bool>();
    };
    // Filled by position, so the order must follow the members' declaration.
    return QuarnelSDKConnSettings{isTrue("autoReconnect"), isTrue("killSwitch")};
}

Json QuarnelSDKConnSettings::toJson() const {
    Json out = Json::object();
    out["autoReconnect"] = autoReconnect;
    out["killSwitch"] = killSwitch;
    return out;
}

}  // namespace quarnel
