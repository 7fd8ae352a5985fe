#pragma once

#include <string>

namespace quarnel {

// Build constants and the resolved service socket base path.
struct Config {
    // Base path of the two service endpoints ("_tx" / "_rx" are appended).
    // QUARNEL_RPC_PATH overrides; otherwise the build default, else
    // $XDG_RUNTIME_DIR/quarneld, else a private per-user folder under /tmp.
    static std::string RPC_PATH();

    // First six characters of the build's commit identifier.
    static std::string CI_COMMIT_SHA();

    static std::string fullCommitSha();
    static std::string consoleHost();
    static std::string downloadHost();
    static std::string supportEmail();
    static std::string productName();
    static std::string version();
};

}  // namespace quarnel
