#pragma once

#include "support/test_peer.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quarnel::test {

using Json = nlohmann::ordered_json;

// A scripted service on the test peer: answers each request by procedure
// name and records what was asked. Answers may be changed while it runs.
class FakeService {
public:
    struct Answer {
        Json data = Json::object();
        std::string errorClass;  // empty: success
        std::vector<Json> eventsAfter;  // event data sent right after the response
    };
    using Handler = std::function<Answer(const Json& body)>;

    explicit FakeService(const std::string& basePath);

    void on(const std::string& procedure, Handler handler);
    void answer(const std::string& procedure, Json data);
    void fail(const std::string& procedure, const std::string& errorClass, Json data);
    // Records the calls and never answers them.
    void silence(const std::string& procedure);

    // Accepts the client's connection and starts answering; call after the
    // client began to connect.
    bool serve();

    std::vector<std::string> procedures() const;
    std::vector<Json> bodiesOf(const std::string& procedure) const;
    int count(const std::string& procedure) const;
    void clearLog();

    // Sends one event while no request is being answered.
    void sendEvent(const Json& data);

    TestPeer& peer() { return peer_; }

    static Json node(const std::string& id, const std::string& address, const std::string& country, double lat,
                     double lng);
    static Json user(const std::string& name, const std::string& plan = "Cobalt");
    static Json access(const std::string& id, const std::string& name, bool active);
    static Json route(qint64 id, const std::string& status, bool privacy, const Json& service = nullptr);
    static Json routeEvent(qint64 id, const std::string& status);

private:
    std::vector<QString> respond(const QString& line);

    TestPeer peer_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::set<std::string> silent_;
    std::vector<std::pair<std::string, Json>> log_;
};

}  // namespace quarnel::test
