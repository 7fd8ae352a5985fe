/*
 * Plays the service for client tests, with replies the test chooses. Each line the peer receives
 * goes to respond, which logs the request, picks the handler for its procedure and returns the
 * response followed by the handler's events. Handlers, silenced names and the log share one mutex,
 * so a test can change or read them while requests are being answered. The static functions at the
 * end build sample JSON for those replies and events.
 */
#include "fake_service.h"

namespace quarnel::test {

FakeService::FakeService(const std::string& basePath) : peer_(basePath) {}

// Replaces an earlier handler for the same name. It does not undo silence(), which respond checks
// first.
void FakeService::on(const std::string& procedure, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[procedure] = std::move(handler);
}

void FakeService::answer(const std::string& procedure, Json data) {
    // The lock is taken inside on(); taking it here too would deadlock, as std::mutex is not
    // recursive.
    on(procedure, [data](const Json&) { return Answer{data, {}, {}}; });
}

// An empty errorClass would make this a success, because respond then leaves the field out.
void FakeService::fail(const std::string& procedure, const std::string& errorClass, Json data) {
    on(procedure, [data, errorClass](const Json&) { return Answer{data, errorClass, {}}; });
}

void FakeService::silence(const std::string& procedure) {
    std::lock_guard lock(mutex_);
    silent_.insert(procedure);
}

bool FakeService::serve() {
    if (!peer_.acceptClient()) return false;
    // The callback holds this object's address, so the object must not be moved or destroyed while
    // the responder runs.
    peer_.startResponder([this](const QString& line) { return respond(line); });
    return true;
}

std::vector<QString> FakeService::respond(const QString& line) {
    // With exceptions switched off, bad JSON yields a discarded value, which is not an object and
    // so gets no answer.
    const Json request = Json::parse(line.toStdString(), nullptr, false);
    if (!request.is_object()) return {};
    const std::string procedure = request.value("procedure", "");
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Logged before the silence check, so that calls left unanswered are counted as well.
        log_.emplace_back(procedure, request.value("data", Json::object()));
        if (silent_.count(procedure)) return {};
        if (auto it = handlers_.find(procedure); it != handlers_.end()) handler = it->second;
    }
    // The handler is a copy and runs without the lock, so it may itself call on() or count(). A
    // procedure with no handler succeeds with an empty object.
    Answer answer = handler ? handler(request.value("data", Json::object())) : Answer{};
    Json response = Json::object();
    response["reqId"] = request.value("reqId", "");
    response["type"] = "procedure";
    response["data"] = answer.data;
    if (!answer.errorClass.empty()) response["errorClass"] = answer.errorClass;
    std::vector<QString> lines{QString::fromStdString(response.dump())};
    // The response stays first in the list, then the events in the order given.
    for (const Json& event : answer.eventsAfter) {
        Json envelope = {{"reqId", ""}, {"type", "event"}, {"data", event}};
        lines.push_back(QString::fromStdString(envelope.dump()));
    }
    return lines;
}

std::vector<std::string> FakeService::procedures() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, body] : log_) names.push_back(name);
    return names;
}

std::vector<Json> FakeService::bodiesOf(const std::string& procedure) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> bodies;
    for (const auto& [name, body] : log_)
        if (name == procedure) bodies.push_back(body);
    return bodies;
}

// bodiesOf takes the lock, so this must not.
int FakeService::count(const std::string& procedure) const { return int(bodiesOf(procedure).size()); }

// Handlers and silenced names stay in force.
void FakeService::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void FakeService::sendEvent(const Json& data) {
    Json envelope = {{"reqId", ""}, {"type", "event"}, {"data", data}};
    peer_.sendLine(QString::fromStdString(envelope.dump()));
}

Json FakeService::node(const std::string& id, const std::string& address, const std::string& country, double lat,
                       double lng) {
    // The coordinates are doubles, so a whole number such as 48 is still written as 48.0.
    return {{"_id", id},
            {"masterCompatible", true},
            {"status", {{"active", true}}},
            {"location", {{"country", country}, {"lat", lat}, {"lng", lng}}},
            {"address", address}};
}

Json FakeService::user(const std::string& name, const std::string& plan) {
    return {{"_id", "u-1"}, {"name", name}, {"email", name + "@example.org"}, {"plan", plan}, {"cancels", ""}};
}

Json FakeService::access(const std::string& id, const std::string& name, bool active) {
    return {{"_id", id},
            {"nickname", name},
            {"publicIP", "203.0.113.7"},
            {"status", {{"active", active}}},
            {"tenant", {{"name", "Acme"}}},
            {"localIP", "http://10.0.0.5:8080"}};
}

Json FakeService::route(qint64 id, const std::string& status, bool privacy, const Json& service) {
    // Every key is present even without privacy; the address fields are then null, not absent.
    Json r = {{"id", id},         {"pu1", nullptr}, {"pu2", nullptr},   {"ps1", nullptr},
              {"ps2", nullptr},   {"pr", nullptr},  {"status", status}, {"service", service}};
    if (privacy) {
        r["pu1"] = "10.1.0.1";
        r["pu2"] = "10.1.0.2";
        r["ps2"] = "10.1.0.3";
        r["ps1"] = "10.2.0.1";
        r["pr"] = "10.3.0.1";
    }
    return r;
}

Json FakeService::routeEvent(qint64 id, const std::string& status) {
    // Only the event's data: sendEvent or respond adds the envelope.
    return {{"type", "UserRouteStatus"}, {"routeId", id}, {"status", status}};
}

}  // namespace quarnel::test
