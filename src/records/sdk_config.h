#pragma once

#include "errors/json_reader.h"

#include <optional>
#include <string_view>

namespace quarnel {

// The service's log level; value names are the wire values.
enum class SDKLogLevel { Data, Trace, Debug, Info, Warning, Error, None };

const char* toWire(SDKLogLevel level);
std::optional<SDKLogLevel> sdkLogLevelFromWire(std::string_view wire);

// The service configuration (get_sdk_config / do_set_sdk_config).
struct SDKConfig {
    SDKLogLevel logLevel = SDKLogLevel::Info;
    std::optional<qint64> sdkNodePort;  // none: chosen automatically

    // Strict: "logLevel" must name a level; "sdkNodePort" integer or null.
    static SDKConfig fromJson(const Json& obj);
    // {"logLevel":…,"sdkNodePort":<number or null>}
    Json toJson() const;
    SDKConfig clone() const { return *this; }
    bool operator==(const SDKConfig&) const = default;
};

// Connection settings of the next privacy route.
struct QuarnelSDKConnSettings {
    bool autoReconnect = false;
    bool killSwitch = false;

    // Each flag is true only when its member is JSON true.
    static QuarnelSDKConnSettings fromJson(const Json& obj);
    // {"autoReconnect":…,"killSwitch":…}
    Json toJson() const;
    bool operator==(const QuarnelSDKConnSettings&) const = default;
};

}  // namespace quarnel
