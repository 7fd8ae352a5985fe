#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace quarnel::sim {

using Json = nlohmann::ordered_json;

struct SsoSetup {
    QString type;
    QString redirectUri;
    int pollsUntilDone = 1;  // the poll that completes the sign-in (1 = the first)
};

struct Account {
    QString email;
    std::optional<QString> password;
    bool verified = true;
    std::optional<QString> mfaCode;
    std::optional<SsoSetup> sso;
    Json user;  // answered as is by get_platform_user_info
};

// What the simulated service knows: accounts, nodes by kind, the service
// accesses, the published version and the initial settings. Node and access
// objects are kept exactly as written so they go out unchanged.
struct Scenario {
    std::vector<Account> accounts;
    Json puNodes = Json::array();
    Json masterNodes = Json::array();
    Json farNodes = Json::array();
    Json accesses = Json::array();
    std::optional<QString> latestVersion;
    Json sdkConfig = Json{{"logLevel", "Info"}, {"sdkNodePort", nullptr}};
    bool autoReconnect = false;
    bool killSwitch = false;

    const Account* findAccount(const QString& email) const;
    // The node list of one kind ("pu", "master", "farnode"), or null.
    const Json* nodesOfKind(const std::string& kind) const;

    // Reads and checks a scenario; on failure returns nothing and sets `error`.
    static std::optional<Scenario> parse(const QByteArray& text, QString* error);
    // The scenario compiled into the program.
    static QByteArray builtInText();
};

}  // namespace quarnel::sim
