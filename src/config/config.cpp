/*
 * Answers settings straight from the build constants, except the service path, which is worked out
 * from the environment again at each call and not kept.
 */
#include "config/config.h"

#include "config/build_settings.h"
#include "config/commit_id.h"

#include <cstdlib>
#include <unistd.h>

namespace quarnel {

std::string Config::RPC_PATH() {
#ifdef _WIN32
    return R"(\\.\pipe\quarneld)";
#else
    // An empty variable counts as unset, here and for XDG_RUNTIME_DIR below, so the search moves
    // on instead of returning an unusable path.
    if (const char* env = std::getenv("QUARNEL_RPC_PATH"); env && *env) return env;
    if (*build::kDefaultRpcPath) return build::kDefaultRpcPath;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::string(run) + "/quarneld";
    // The user id keeps users apart: id 1000 gives /tmp/quarnel-1000/quarneld.
    return "/tmp/quarnel-" + std::to_string(::getuid()) + "/quarneld";
#endif
}

std::string Config::CI_COMMIT_SHA() { return std::string(build::kCommitSha).substr(0, 6); }
std::string Config::fullCommitSha() { return build::kCommitSha; }
std::string Config::consoleHost() { return build::kConsoleHost; }
std::string Config::downloadHost() { return build::kDownloadHost; }
std::string Config::supportEmail() { return build::kSupportEmail; }
std::string Config::productName() { return build::kProductName; }
std::string Config::version() { return build::kVersion; }

}  // namespace quarnel
