/*
 * Turns scenario text into a checked Scenario and answers lookups on it. Parsing goes section by
 * section: each present section is checked by helpers that throw Invalid at the first problem, and
 * only then copied into the result, while an absent section keeps the defaults of Scenario. The
 * throw ends in Scenario::parse, which turns it into an error text, so callers get either a whole
 * scenario or none. The helpers pass along a path such as accounts[0].sso, so that a message names
 * the exact place in the text.
 */
#include "scenario.h"

#include <QFile>
#include <QRegularExpression>

namespace quarnel::sim {

namespace {

// Carries the message from the helper that found the problem to the catch in Scenario::parse; it
// does not leave this file.
struct Invalid {
    std::string what;
};

[[noreturn]] void invalid(const std::string& what) { throw Invalid{what}; }

QString str(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

// Also refuses a value that is not an object, so calls can be nested: with "status": true, asking
// for "active" reports it as missing. The result is a reference into obj and lives only as long as
// obj does.
const Json& member(const Json& obj, const char* key, const std::string& where) {
    if (!obj.is_object() || !obj.contains(key)) invalid(where + ": missing \"" + key + "\"");
    return obj.at(key);
}

void requireString(const Json& obj, const char* key, const std::string& where) {
    if (!member(obj, key, where).is_string()) invalid(where + ": \"" + key + "\" must be a string");
}

void requireBool(const Json& obj, const char* key, const std::string& where) {
    if (!member(obj, key, where).is_boolean()) invalid(where + ": \"" + key + "\" must be true or false");
}

// The client reads nodes strictly, coordinates included: they must carry a
// fraction, so a scenario that would break it is refused here already.
void checkNodes(const Json& list, const std::string& kind) {
    if (!list.is_array()) invalid("nodes." + kind + " must be an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& n = list[i];
        const std::string where = "nodes." + kind + "[" + std::to_string(i) + "]";
        if (!n.is_object()) invalid(where + " must be an object");
        requireString(n, "_id", where);
        requireString(n, "address", where);
        requireBool(n, "masterCompatible", where);
        requireBool(member(n, "status", where), "active", where + ".status");
        const Json& loc = member(n, "location", where);
        requireString(loc, "country", where + ".location");
        // The JSON parser stores 52 as an integer and 52.0 as a floating-point number, so the type
        // test alone tells them apart.
        for (const char* k : {"lat", "lng"})
            if (!member(loc, k, where + ".location").is_number_float())
                invalid(where + ".location: \"" + k + "\" must be a number with a fraction (52.0, not 52)");
    }
}

void checkAccess(const Json& a, const std::string& where) {
    if (!a.is_object()) invalid(where + " must be an object");
    for (const char* k : {"_id", "nickname", "publicIP", "localIP"}) requireString(a, k, where);
    requireBool(member(a, "status", where), "active", where + ".status");
    requireString(member(a, "tenant", where), "name", where + ".tenant");
    // Null counts as absent here. When the list is given, it needs at least one entry, and only
    // the first is checked for its "ip"; later entries pass as they are.
    if (a.contains("localURIs") && !a["localURIs"].is_null()) {
        const Json& uris = a["localURIs"];
        if (!uris.is_array() || uris.empty() || !uris[0].is_object())
            invalid(where + ": \"localURIs\" must be a non-empty array of objects");
        requireString(uris[0], "ip", where + ".localURIs[0]");
    }
}

// For "password", "mfaCode" and "sso", null means the same as leaving the key out, and the field
// keeps its default. "verified" and "pollsUntilDone" have no such rule: if the key is there, null
// is refused.
Account readAccount(const Json& a, const std::string& where) {
    if (!a.is_object()) invalid(where + " must be an object");
    Account acc;
    requireString(a, "email", where);
    acc.email = str(a["email"]);
    if (a.contains("password") && !a["password"].is_null()) {
        requireString(a, "password", where);
        acc.password = str(a["password"]);
    }
    if (a.contains("verified")) {
        requireBool(a, "verified", where);
        acc.verified = a["verified"].get<bool>();
    }
    if (a.contains("mfaCode") && !a["mfaCode"].is_null()) {
        requireString(a, "mfaCode", where);
        acc.mfaCode = str(a["mfaCode"]);
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        if (!sixDigits.match(*acc.mfaCode).hasMatch()) invalid(where + ": \"mfaCode\" must be six digits");
    }
    if (a.contains("sso") && !a["sso"].is_null()) {
        const Json& s = a["sso"];
        SsoSetup sso;
        requireString(s, "type", where + ".sso");
        requireString(s, "redirectUri", where + ".sso");
        sso.type = str(s["type"]);
        sso.redirectUri = str(s["redirectUri"]);
        // The type test must come first: get<int>() on a string would throw the JSON library's own
        // exception, which the catch in Scenario::parse does not handle. So "3", 1.5 and 0 are all
        // refused with the same message, while 1 is the smallest value accepted.
        if (s.contains("pollsUntilDone")) {
            if (!s["pollsUntilDone"].is_number_integer() || s["pollsUntilDone"].get<int>() < 1)
                invalid(where + ".sso: \"pollsUntilDone\" must be an integer >= 1");
            sso.pollsUntilDone = s["pollsUntilDone"].get<int>();
        }
        acc.sso = sso;
    }
    const Json& user = member(a, "user", where);
    for (const char* k : {"_id", "name", "email", "plan", "cancels"}) requireString(user, k, where + ".user");
    // The user object is kept whole, so keys beyond the five checked ones stay in it.
    acc.user = user;
    return acc;
}

}  // namespace

const Account* Scenario::findAccount(const QString& email) const {
    const QString wanted = email.trimmed();
    for (const Account& a : accounts)
        if (a.email.compare(wanted, Qt::CaseInsensitive) == 0) return &a;
    return nullptr;
}

// Returns null for an unknown kind. Scenario::parse also uses this lookup to find where to store a
// list and dereferences the result unchecked, so each kind in its loop must have a branch here.
const Json* Scenario::nodesOfKind(const std::string& kind) const {
    if (kind == "pu") return &puNodes;
    if (kind == "master") return &masterNodes;
    if (kind == "farnode") return &farNodes;
    return nullptr;
}

// Writes to error only when it returns nullopt; error must not be null.
std::optional<Scenario> Scenario::parse(const QByteArray& text, QString* error) {
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is tested next together with the wrong top-level type. Empty input ends there too.
    Json root = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        *error = QStringLiteral("the scenario is not a JSON object");
        return std::nullopt;
    }
    try {
        Scenario s;
        if (root.contains("accounts")) {
            const Json& list = root["accounts"];
            if (!list.is_array()) invalid("\"accounts\" must be an array");
            for (std::size_t i = 0; i < list.size(); ++i)
                s.accounts.push_back(readAccount(list[i], "accounts[" + std::to_string(i) + "]"));
        }
        if (root.contains("nodes")) {
            const Json& nodes = root["nodes"];
            if (!nodes.is_object()) invalid("\"nodes\" must be an object");
            for (const std::string kind : {"pu", "master", "farnode"}) {
                // A kind left out keeps its default list, so a scenario can replace "pu" alone.
                if (!nodes.contains(kind)) continue;
                checkNodes(nodes[kind], kind);
                *const_cast<Json*>(s.nodesOfKind(kind)) = nodes[kind];
            }
        }
        if (root.contains("serviceAccesses")) {
            const Json& list = root["serviceAccesses"];
            if (!list.is_array()) invalid("\"serviceAccesses\" must be an array");
            for (std::size_t i = 0; i < list.size(); ++i)
                checkAccess(list[i], "serviceAccesses[" + std::to_string(i) + "]");
            s.accesses = list;
        }
        if (root.contains("latestVersion") && !root["latestVersion"].is_null()) {
            if (!root["latestVersion"].is_string()) invalid("\"latestVersion\" must be a string or null");
            s.latestVersion = str(root["latestVersion"]);
        }
        if (root.contains("sdkConfig")) {
            const Json& c = root["sdkConfig"];
            requireString(c, "logLevel", "sdkConfig");
            if (c.contains("sdkNodePort") && !c["sdkNodePort"].is_null() && !c["sdkNodePort"].is_number_integer())
                invalid("sdkConfig: \"sdkNodePort\" must be an integer or null");
            // Built anew instead of copied: other keys are dropped, and "sdkNodePort" is present
            // in any case, so {"logLevel": "info"} becomes {"logLevel": "info", "sdkNodePort":
            // null}.
            s.sdkConfig = Json{{"logLevel", c["logLevel"]},
                               {"sdkNodePort", c.contains("sdkNodePort") ? c["sdkNodePort"] : Json(nullptr)}};
        }
        if (root.contains("connectionSettings")) {
            const Json& c = root["connectionSettings"];
            // Once the section is given, both switches are required; setting just one of them is
            // refused.
            requireBool(c, "autoReconnect", "connectionSettings");
            requireBool(c, "killSwitch", "connectionSettings");
            s.autoReconnect = c["autoReconnect"].get<bool>();
            s.killSwitch = c["killSwitch"].get<bool>();
        }
        return s;
    } catch (const Invalid& e) {
        *error = QString::fromStdString(e.what);
        return std::nullopt;
    }
}

// Reads the scenario from the Qt resources linked into the program. If the resource cannot be
// opened the result is empty, which Scenario::parse then refuses as not being a JSON object.
QByteArray Scenario::builtInText() {
    QFile f(QStringLiteral(":/quarneld-sim/default.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace quarnel::sim
