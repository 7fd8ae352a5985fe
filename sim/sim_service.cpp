/*
 * Simulates a background service that speaks line-delimited JSON over a link: each request line is
 * parsed, optionally delayed, hung or overridden by a forced outcome, then dispatched by procedure
 * name to a handler method. A handler returns an Outcome holding data or an error class, plus
 * follow-up actions that run once the response is written, so events about a route come after the
 * answer naming it. Routes move through their statuses on one single-shot timer each. A generation
 * counter and the restarting flag keep answers meant for an earlier connection from being sent.
 * Accounts, nodes and services come from the scenario, while faults and timings come from the
 * options.
 */
#include "sim_service.h"

#include "config/config.h"

#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

#include <cstdio>

namespace quarnel::sim {

namespace {

constexpr qsizetype kMaxLogLines = 5000;
// The order is the severity scale: levelIndex returns the position here, and log compares
// positions. "None" must stay last at 6, because log treats 6 as "keep nothing".
const char* kLogLevels[] = {"Data", "Trace", "Debug", "Info", "Warning", "Error", "None"};
// What the service hands out in place of the session token it keeps.
const char* kSignedInMarker = "session_kept_by_service";

// A malformed request body: answered as a failure inside the service.
struct BadRequest {
    QString what;
};

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Returns a reference into the body, so the body must outlive it. A key that is present with a
// null value passes here and is refused by the type check of the caller instead.
const Json& need(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key)) throw BadRequest{QStringLiteral("missing \"%1\"").arg(key)};
    return body.at(key);
}

QString needString(const Json& body, const char* key) {
    const Json& v = need(body, key);
    if (!v.is_string()) throw BadRequest{QStringLiteral("\"%1\" must be a string").arg(key)};
    return qs(v.get<std::string>());
}

// The JSON type decides, not the value: 5 is accepted, 5.0 and "5" are refused.
qint64 needInteger(const Json& body, const char* key) {
    const Json& v = need(body, key);
    if (!v.is_number_integer()) throw BadRequest{QStringLiteral("\"%1\" must be an integer").arg(key)};
    return v.get<qint64>();
}

bool needBool(const Json& body, const char* key) {
    const Json& v = need(body, key);
    if (!v.is_boolean()) throw BadRequest{QStringLiteral("\"%1\" must be true or false").arg(key)};
    return v.get<bool>();
}

// An absent key, a null value and an object that is itself null all give nullopt, which callers
// read as "no constraint". A value of another type throws, with the where text naming the part of
// the request that was wrong.
std::optional<QString> optString(const Json& obj, const char* key, const QString& where) {
    if (!obj.is_object() || !obj.contains(key) || obj.at(key).is_null()) return std::nullopt;
    if (!obj.at(key).is_string()) throw BadRequest{QStringLiteral("%1: \"%2\" must be a string or null").arg(where, key)};
    return qs(obj.at(key).get<std::string>());
}

// Secrets never reach the log.
Json masked(Json j) {
    // The parameter is a copy, so the body passed on to the handler keeps its real values. The two
    // keys are matched at any depth and their value is replaced whole, whatever its type:
    // {"a":{"password":"x"}} comes out as {"a":{"password":"******"}}.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "password" || it.key() == "mfaResponse")
                it.value() = "******";
            else
                it.value() = masked(it.value());
        }
    } else if (j.is_array()) {
        for (auto& v : j) v = masked(v);
    }
    return j;
}

// Returns -1 for an unknown name, which setSdkConfig uses to refuse a level. The match is
// case-sensitive, and the bound 7 has to follow the length of kLogLevels.
int levelIndex(const std::string& name) {
    for (int i = 0; i < 7; ++i)
        if (name == kLogLevels[i]) return i;
    return -1;
}

// These three read fields without checking for them, so every node in the scenario must carry
// status.active, address and location.country with the right types.
bool nodeActive(const Json& n) { return n["status"]["active"].get<bool>(); }
QString nodeAddress(const Json& n) { return qs(n["address"].get<std::string>()); }
QString nodeCountry(const Json& n) { return qs(n["location"]["country"].get<std::string>()); }

}  // namespace

// link_ and rng_ are initialised from options_, so options_ has to be declared before both of them
// in the class. The endpoint is not opened here; that waits for start, which can report an error.
SimService::SimService(SimOptions options, Scenario scenario, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      scenario_(std::move(scenario)),
      link_(options_.rpcPath),
      rng_(options_.shuffle) {
    link_.setChunking(options_.chunkBytes, options_.chunkPauseMs);
    connect(&link_, &SimLink::lineReceived, this, &SimService::onLine);
    connect(&link_, &SimLink::clientConnected, this, [this] {
        log('I', QStringLiteral("client connected"));
        Q_EMIT notice(QStringLiteral("LINK UP"));
    });
    connect(&link_, &SimLink::clientDisconnected, this, [this] {
        // Answers still waiting out their latency carry the old number and are discarded by
        // answer, so a client that connects next does not receive replies to questions it never
        // asked.
        ++generation_;
        log('I', QStringLiteral("client disconnected"));
        Q_EMIT notice(QStringLiteral("LINK DOWN"));
    });

    // The dispatch table for answer: a name that is not listed gets the "Unknown procedure" error.
    // Two names may share one handler, as the two version queries do.
    handlers_ = {
        {"get_service_info", &SimService::getServiceInfo},
        {"get_nodes_list", &SimService::getNodesList},
        {"get_nodes_country", &SimService::getNodesCountry},
        {"get_connection_settings", &SimService::getConnectionSettings},
        {"do_set_connection_settings", &SimService::setConnectionSettings},
        {"get_sdk_config", &SimService::getSdkConfig},
        {"do_set_sdk_config", &SimService::setSdkConfig},
        {"get_all_routes", &SimService::getAllRoutes},
        {"get_route", &SimService::getRoute},
        {"do_route_start", &SimService::routeStart},
        {"do_route_stop", &SimService::routeStop},
        {"get_log", &SimService::getLog},
        {"do_restart_service", &SimService::restartService},
        {"get_latest_version", &SimService::getLatestVersion},
        {"get_platform_latest_version", &SimService::getLatestVersion},
        {"do_platform_user_login", &SimService::userLogin},
        {"do_platform_user_response_mfa", &SimService::userMfa},
        {"do_platform_user_logout", &SimService::userLogout},
        {"do_platform_user_sso_login", &SimService::userSsoLogin},
        {"do_platform_user_sso_get_token", &SimService::userSsoGetToken},
        {"get_platform_user_info", &SimService::userInfo},
        {"get_user_services_accesses", &SimService::userAccesses},
        {"do_platform_user_signup", &SimService::userSignup},
    };

    // The scenario only supplies the starting values; from here on the members are what requests
    // read and change.
    autoReconnect_ = scenario_.autoReconnect;
    killSwitch_ = scenario_.killSwitch;
    // Two copies of the configuration are kept: storedConfig_ is what clients read and write,
    // activeConfig_ is what the running service obeys. They differ between a do_set_sdk_config
    // request and the next restart.
    storedConfig_ = scenario_.sdkConfig;
    activeConfig_ = storedConfig_;
    // An unknown account leaves signedIn_ null. The constructor cannot report that, so start
    // checks for it.
    if (options_.signedIn) signedIn_ = scenario_.findAccount(*options_.signedIn);
    // Faults from the options are permanent: they apply to each matching request until clearForced
    // removes them.
    for (const FaultSpec& f : options_.faults) forced_.append({f, true});
}

SimService::~SimService() { shutdown(); }

// On failure the reason is written through error, which must not be null, and false is returned.
// The account check comes first, so a bad option fails before the endpoint is opened.
bool SimService::start(QString* error) {
    if (options_.signedIn && !signedIn_) {
        *error = QStringLiteral("--signed-in: no account ") + *options_.signedIn + QStringLiteral(" in the scenario");
        return false;
    }
    if (!link_.listen(error)) return false;
    log('I', QStringLiteral("quarneld-sim started on %1; configuration in force: %2").arg(options_.rpcPath, configText()));
    Q_EMIT notice(QStringLiteral("READY ") + options_.rpcPath);
    return true;
}

void SimService::shutdown() {
    // The timers are children of the service and are deleted with it, so stopping them is enough
    // here.
    for (auto& [id, r] : routes_)
        if (r.timer) r.timer->stop();
    link_.close();
}

// ---------------------------------------------------------------- requests

void SimService::onLine(const QString& line) {
    const std::string utf8 = ss(line);
    // The last argument turns exceptions off, so bad input gives a discarded value that the next
    // line tests.
    Json msg = Json::parse(utf8, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) {
        log('E', QStringLiteral("dropped a line that is not a JSON object"));
        return;
    }
    if (!msg.contains("reqId") || !msg["reqId"].is_string()) {
        log('E', QStringLiteral("dropped a request without a text \"reqId\""));
        return;
    }
    const QString reqId = qs(msg["reqId"].get<std::string>());
    const QString procedure =
        msg.contains("procedure") && msg["procedure"].is_string() ? qs(msg["procedure"].get<std::string>()) : QString();
    // A request without "data" is treated as having an empty object. An explicit null stays null
    // and is refused in answer as not being an object.
    const Json body = msg.contains("data") ? msg["data"] : Json::object();
    ++requests_;
    Q_EMIT notice(QStringLiteral("REQ ") + (procedure.isEmpty() ? QStringLiteral("?") : procedure));
    log('I', QStringLiteral("request %1 %2").arg(procedure, qs(masked(body).dump())));

    // The check comes before forced outcomes and before the answer count, so a hanging procedure
    // uses up no one-time fault and does not bring dropAfter closer. "*" hangs everything.
    if (options_.hang.contains(QStringLiteral("*")) || options_.hang.contains(procedure)) {
        log('W', QStringLiteral("hanging: %1 stays unanswered").arg(procedure));
        return;
    }
    // Remembered at arrival and compared when the answer is due. With 200 ms latency and a
    // disconnect after 100 ms, generation_ has moved from, say, 4 to 5 by then, and the answer is
    // dropped.
    const quint64 generation = generation_;
    if (options_.latencyMs > 0)
        QTimer::singleShot(options_.latencyMs, this,
                           [=, this] { answer(reqId, procedure, body, generation); });
    else
        answer(reqId, procedure, body, generation);
}

// Looks for the first entry with this procedure name, in the order they were added. An entry
// marked always stays in the list and hides later ones for the same name; others are used once.
// Returns nullopt when the real handler should run.
std::optional<SimService::Outcome> SimService::forcedOutcome(const QString& procedure) {
    for (qsizetype i = 0; i < forced_.size(); ++i) {
        // A copy, because removeAt below would leave a reference pointing at a removed element.
        const Forced f = forced_[i];
        if (f.failure.procedure != procedure) continue;
        if (!f.always) forced_.removeAt(i);
        // An empty error class means a successful answer with prepared data. The text must be
        // valid JSON, since this parse throws; forceAnswer guarantees that by producing it with
        // dump.
        if (f.failure.errorClass.isEmpty()) {
            Outcome o;
            o.data = Json::parse(ss(f.failure.dataJson));
            return o;
        }
        if (f.failure.errorClass == "platform") return platformError(f.failure.code, f.failure.message);
        // The code is held as text for all error classes; toInt gives 0 when it is not a number.
        if (f.failure.errorClass == "sdk") return sdkError(f.failure.code.toInt(), f.failure.message);
        return genericError(f.failure.code, f.failure.message.isEmpty() ? QStringLiteral("at quarneld-sim (forced error)")
                                                                  : f.failure.message);
    }
    return std::nullopt;
}

// Settles one request: forced outcome first, then the handler table, then the shape of the body.
// As the forced outcome wins, it can also stand in for a procedure the table does not know, and
// the handler's side effects do not happen.
void SimService::answer(const QString& reqId, const QString& procedure, const Json& body, quint64 generation) {
    if (generation != generation_ || restarting_) return;  // that client is gone
    Outcome outcome;
    if (auto forced = forcedOutcome(procedure)) {
        outcome = std::move(*forced);
    } else if (auto it = handlers_.constFind(procedure); it == handlers_.constEnd()) {
        outcome = genericError(QStringLiteral("Unknown procedure: ") + procedure,
                               QStringLiteral("at quarneld-sim dispatch"));
    } else if (!body.is_object()) {
        outcome = genericError(QStringLiteral("Invalid request for %1: \"data\" must be an object").arg(procedure),
                               QStringLiteral("at quarneld-sim dispatch"));
    } else {
        try {
            // Handlers report malformed input by throwing BadRequest from the need functions; it
            // is turned into a generic error here. A handler should therefore finish reading its
            // input before it changes any state, as nothing is rolled back.
            outcome = (this->*(*it))(body);
        } catch (const BadRequest& e) {
            outcome = genericError(QStringLiteral("Invalid request for %1: %2").arg(procedure, e.what),
                                   QStringLiteral("at quarneld-sim ") + procedure);
        }
    }
    if (!outcome.errorClass.isEmpty())
        log('W', QStringLiteral("%1 failed: %2 %3").arg(procedure, outcome.errorClass, qs(outcome.data.dump())));
    writeResponse(reqId, outcome);
    // Runs only after the response is handed to the link. Starting a route relies on this: the
    // client learns the routeId before the first status event that mentions it.
    for (auto& fn : outcome.after) fn();

    ++answered_;
    // With dropAfter at 3, the third answer is still written and then the link is dropped.
    // droppedOnce_ limits this to one drop for the life of the service, restarts included.
    if (options_.dropAfter > 0 && !droppedOnce_ && answered_ >= options_.dropAfter) {
        droppedOnce_ = true;
        log('I', QStringLiteral("dropping the link after %1 answers").arg(answered_));
        drop();
    }
}

void SimService::writeResponse(const QString& reqId, const Outcome& outcome) {
    Json msg = Json::object();
    msg["reqId"] = ss(reqId);
    msg["type"] = "procedure";
    msg["data"] = outcome.data;
    // The key is present only on failure, so its absence is what marks a success.
    if (!outcome.errorClass.isEmpty()) msg["errorClass"] = ss(outcome.errorClass);
    link_.sendLine(qs(msg.dump()));
}

void SimService::writeEvent(const Json& data) {
    Json msg = Json::object();
    // An event answers no request, so it gets a fresh id; "type" is what tells it apart from a
    // response.
    msg["reqId"] = ss(newId());
    msg["type"] = "event";
    msg["data"] = data;
    link_.sendLine(qs(msg.dump()));
}

// The code is text under "platform_code", whereas sdkError sends a number under "code". Both leave
// the "message" key out when the text is empty.
SimService::Outcome SimService::platformError(const QString& code, const QString& message) {
    Outcome o;
    o.errorClass = QStringLiteral("platform");
    o.data = Json{{"platform_code", ss(code)}};
    if (!message.isEmpty()) o.data["message"] = ss(message);
    return o;
}

SimService::Outcome SimService::sdkError(int code, const QString& message) {
    Outcome o;
    o.errorClass = QStringLiteral("sdk");
    o.data = Json{{"code", code}};
    if (!message.isEmpty()) o.data["message"] = ss(message);
    return o;
}

SimService::Outcome SimService::genericError(const QString& error, const QString& stack) {
    Outcome o;
    o.errorClass = QStringLiteral("generic");
    o.data = Json{{"error", ss(error)}, {"stack", ss(stack)}};
    return o;
}

// ---------------------------------------------------------------- controls

void SimService::drop() {
    if (!link_.hasClient()) return;
    link_.dropClient();
}

// A restart already under way is left alone; restarting_ stays set until reopen succeeds.
void SimService::restart() {
    if (restarting_) return;
    doRestart();
}

// Runs both from restart and from the delayed action in restartService, where restarting_ is
// already set. Routes and half-finished logins are lost, but the signed-in account, connection
// settings and forced outcomes survive.
void SimService::doRestart() {
    restarting_ = true;
    Q_EMIT notice(QStringLiteral("RESTARTING"));
    log('I', QStringLiteral("restarting"));
    link_.close();
    // Delayed answers from before the restart may come due after reopen has cleared restarting_,
    // so the flag alone would let them through.
    ++generation_;
    for (auto& [id, r] : routes_)
        if (r.timer) r.timer->deleteLater();
    routes_.clear();  // a restarted service starts without routes
    pendingMfa_.clear();
    ssoSessions_.clear();
    QTimer::singleShot(options_.restartMs, this, &SimService::reopen);
}

// Retries every second until the endpoint can be opened. restarting_ remains true in the meantime,
// so answers stay suppressed.
void SimService::reopen() {
    QString error;
    if (!link_.listen(&error)) {
        log('E', QStringLiteral("cannot reopen the endpoints: ") + error);
        QTimer::singleShot(1000, this, &SimService::reopen);
        return;
    }
    restarting_ = false;
    // The stored configuration takes effect here. It has to be copied before the log call below,
    // which prints it and is itself filtered by the new log level.
    activeConfig_ = storedConfig_;
    log('I', QStringLiteral("service restarted; configuration in force: ") + configText());
    Q_EMIT notice(QStringLiteral("READY ") + options_.rpcPath);
}

// The error class is left empty, which forcedOutcome reads as a plain answer. The data travels as
// text because FaultSpec holds it that way.
void SimService::forceAnswer(const QString& procedure, Json data, bool always) {
    FaultSpec f;
    f.procedure = procedure;
    f.dataJson = qs(data.dump());
    forced_.append({f, always});
}

void SimService::forceError(const FaultSpec& fault, bool always) { forced_.append({fault, always}); }

// An empty name clears everything, including the faults that came from the options.
void SimService::clearForced(const QString& procedure) {
    if (procedure.isEmpty()) {
        forced_.clear();
        return;
    }
    forced_.removeIf([&](const Forced& f) { return f.failure.procedure == procedure; });
}

// Returns an empty string on success and the reason otherwise. Only an active route can be lost,
// so one that is starting, reconnecting or stopping is refused.
QString SimService::loseRoute() {
    const auto id = privacyRouteId();
    if (!id || routes_.at(*id).status != QStringLiteral("ROUTE_ACTIVE"))
        return QStringLiteral("no active privacy route");
    loseRouteNow(*id);
    return {};
}

// Ends the session from the service's side. No event is sent and running routes go on; a client
// finds out when a later request such as get_platform_user_info returns ERR_AUTH_REQUIRED.
void SimService::signOut() {
    if (signedIn_) log('I', QStringLiteral("session ended"));
    signedIn_ = nullptr;
}

// For example "link=up user=- routes=3:privacy:ROUTE_ACTIVE", with "-" standing for no user or no
// routes.
QString SimService::statusLine() const {
    QStringList routes;
    for (const auto& [id, r] : routes_)
        routes << QStringLiteral("%1:%2:%3").arg(id).arg(r.privacy ? "privacy" : "tunnel", r.status);
    return QStringLiteral("link=%1 user=%2 routes=%3")
        .arg(link_.hasClient() ? "up" : "down", signedIn_ ? signedIn_->email : QStringLiteral("-"),
             routes.isEmpty() ? QStringLiteral("-") : routes.join(','));
}

// ---------------------------------------------------------------- log

void SimService::log(char level, const QString& text) {
    const QString line = QStringLiteral("%1 [%2] %3")
                             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                             .arg(QChar::fromLatin1(level))
                             .arg(text);
    if (!options_.quiet) std::fprintf(stderr, "%s\n", qPrintable(line));
    // The level filters only what get_log returns; stderr gets each line unless quiet is set. With
    // "Warning" at 4, an 'I' entry at 3 is skipped and a 'W' entry at 4 is kept.
    const int configured = levelIndex(activeConfig_.value("logLevel", std::string("Info")));
    const int entry = level == 'D' ? 2 : level == 'I' ? 3 : level == 'W' ? 4 : 5;
    if (configured < 0 || configured == 6 || entry < configured) return;
    log_.append(line);
    // Drops the oldest lines: at 5001 entries, one is removed from the front.
    if (log_.size() > kMaxLogLines) log_.remove(0, log_.size() - kMaxLogLines);
}

// Both keys must exist in the active configuration. A port that is not an integer, such as null,
// reads as "auto".
QString SimService::configText() const {
    const Json& port = activeConfig_["sdkNodePort"];
    return QStringLiteral("logLevel=%1 sdkNodePort=%2")
        .arg(qs(activeConfig_["logLevel"].get<std::string>()),
             port.is_number_integer() ? QString::number(port.get<int>()) : QStringLiteral("auto"));
}

// ---------------------------------------------------------------- routes

Json SimService::routeJson(const Route& r) const {
    Json j = Json::object();
    j["id"] = r.id;
    // All five position keys are sent for each route, null where unset. A tunnel route has no
    // positions, so all five are null there.
    for (const char* k : {"pu1", "pu2", "ps1", "ps2", "pr"}) j[k] = r.positions.contains(k) ? r.positions[k] : Json(nullptr);
    j["status"] = ss(r.status);
    j["service"] = r.service;
    return j;
}

// Changes the status, logs it and tells the client in one step. An id that is already gone is
// ignored.
void SimService::setStatus(qint64 id, const QString& status) {
    auto it = routes_.find(id);
    if (it == routes_.end()) return;
    it->second.status = status;
    log('I', QStringLiteral("route %1 %2").arg(id).arg(status));
    writeEvent(Json{{"type", "UserRouteStatus"}, {"routeId", id}, {"status", ss(status)}});
    Q_EMIT notice(QStringLiteral("EVENT %1 %2").arg(id).arg(status));
}

// Sends the final event itself, because setStatus does nothing once the route has been erased.
void SimService::removeRoute(qint64 id) {
    auto it = routes_.find(id);
    if (it == routes_.end()) return;
    if (it->second.timer) it->second.timer->deleteLater();
    routes_.erase(it);
    log('I', QStringLiteral("route %1 removed").arg(id));
    writeEvent(Json{{"type", "UserRouteStatus"}, {"routeId", id}, {"status", "ROUTE_INACTIVE"}});
    Q_EMIT notice(QStringLiteral("EVENT %1 ROUTE_INACTIVE").arg(id));
}

// Gives the route its next step after ms milliseconds. A route has one pending step at a time, so
// a new one replaces the old: stopping a route that is still starting cancels its activation.
void SimService::schedule(qint64 id, int ms, std::function<void()> fn) {
    auto it = routes_.find(id);
    if (it == routes_.end()) return;
    if (it->second.timer) it->second.timer->deleteLater();
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    connect(t, &QTimer::timeout, this, [this, t, id, fn = std::move(fn)] {
        t->deleteLater();
        auto r = routes_.find(id);
        // deleteLater does not stop a replaced timer at once, so it could still fire. Only the
        // timer the route currently holds may act, and the route may have gone altogether.
        if (r == routes_.end() || r->second.timer != t) return;
        fn();
    });
    it->second.timer = t;
    t->start(ms);
}

void SimService::becomeActive(qint64 id) {
    setStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    Route& r = routes_.at(id);
    // A timed loss happens once per route: lost is set by the first loss, so after reconnecting
    // the route stays up. A negative delay turns the timed loss off.
    if (r.privacy && !r.lost && options_.loseRouteAfterMs >= 0)
        schedule(id, options_.loseRouteAfterMs, [this, id] { loseRouteNow(id); });
}

// Without autoReconnect the route is removed straight away. Otherwise it reports reconnecting and
// becomes active again after reconnectMs; scheduling that also cancels a timed loss still pending
// from becomeActive.
void SimService::loseRouteNow(qint64 id) {
    Route& r = routes_.at(id);
    r.lost = true;
    log('W', QStringLiteral("route %1 lost its connection").arg(id));
    if (!r.autoReconnect) {
        removeRoute(id);
        return;
    }
    setStatus(id, r.killSwitch ? QStringLiteral("RECONNECTING_WITH_KILLSW") : QStringLiteral("RECONNECTING"));
    schedule(id, options_.reconnectMs, [this, id] { becomeActive(id); });
}

// There is at most one such route, as startPrivacy refuses a second. A route in PENDING_STOP still
// counts until removeRoute erases it.
std::optional<qint64> SimService::privacyRouteId() const {
    for (const auto& [id, r] : routes_)
        if (r.privacy) return id;
    return std::nullopt;
}

// ---------------------------------------------------------------- procedures

SimService::Outcome SimService::getServiceInfo(const Json&) {
    Outcome o;
    o.data["preBootError"] = options_.prebootError ? Json(ss(*options_.prebootError)) : Json(nullptr);
    if (!options_.omitCommit)
        o.data["ciCommitSHA"] = ss(options_.commit ? *options_.commit : QString::fromStdString(Config::CI_COMMIT_SHA()));
    return o;
}

SimService::Outcome SimService::getNodesList(const Json& body) {
    // The input is read before the session check, so a missing "type" is a generic error even when
    // nobody is signed in.
    const QString kind = needString(body, "type");
    if (!signedIn()) return platformError(QStringLiteral("ERR_AUTH_REQUIRED"));
    const Json* list = scenario_.nodesOfKind(ss(kind));
    if (!list) return platformError(QStringLiteral("ERR_VALIDATION"), QStringLiteral("Unknown node type: ") + kind);
    Outcome o;
    o.data["list"] = *list;
    return o;
}

// Lists each country once, in order of first appearance: nodes in NL, DE, NL give NL, DE. Offline
// nodes count too, so a listed country may have no usable node.
SimService::Outcome SimService::getNodesCountry(const Json&) {
    if (!signedIn()) return platformError(QStringLiteral("ERR_AUTH_REQUIRED"));
    Json countries = Json::array();
    QStringList seen;
    for (const Json* list : {&scenario_.puNodes, &scenario_.masterNodes, &scenario_.farNodes})
        for (const Json& n : *list)
            if (const QString c = nodeCountry(n); !seen.contains(c)) {
                seen << c;
                countries.push_back(ss(c));
            }
    Outcome o;
    o.data["list"] = countries;
    return o;
}

SimService::Outcome SimService::getConnectionSettings(const Json&) {
    Outcome o;
    o.data = Json{{"autoReconnect", autoReconnect_}, {"killSwitch", killSwitch_}};
    return o;
}

SimService::Outcome SimService::setConnectionSettings(const Json& body) {
    // Both values are read before either is stored, so an invalid second one leaves the settings
    // unchanged. Routes already running keep the values they copied when they started.
    const bool autoReconnect = needBool(body, "autoReconnect");
    const bool killSwitch = needBool(body, "killSwitch");
    autoReconnect_ = autoReconnect;
    killSwitch_ = killSwitch;
    return {};
}

SimService::Outcome SimService::getSdkConfig(const Json&) {
    Outcome o;
    o.data = storedConfig_;
    return o;
}

SimService::Outcome SimService::setSdkConfig(const Json& body) {
    const QString level = needString(body, "logLevel");
    if (levelIndex(ss(level)) < 0) return sdkError(1010, QStringLiteral("Unknown log level: ") + level);
    // A missing port and a null port mean the same: no fixed port.
    Json port = body.contains("sdkNodePort") ? body["sdkNodePort"] : Json(nullptr);
    if (!port.is_null()) {
        if (!port.is_number_integer()) throw BadRequest{QStringLiteral("\"sdkNodePort\" must be an integer or null")};
        const qint64 p = port.get<qint64>();
        // 0 and 70000 are refused with an sdk error, whereas a value of the wrong type is a
        // malformed request and throws.
        if (p < 1 || p > 65535)
            return sdkError(1010, QStringLiteral("Invalid connection port %1: use 1 to 65535").arg(p));
    }
    // Both keys are always written, the port as null if need be, since configText reads both after
    // the restart.
    storedConfig_ = Json{{"logLevel", ss(level)}, {"sdkNodePort", port}};
    log('I', QStringLiteral("configuration stored; it applies after a restart"));
    return {};
}

SimService::Outcome SimService::getAllRoutes(const Json&) {
    Outcome o;
    o.data["routes"] = Json::array();
    for (const auto& [id, r] : routes_) o.data["routes"].push_back(routeJson(r));
    return o;
}

SimService::Outcome SimService::getRoute(const Json& body) {
    const qint64 id = needInteger(body, "routeId");
    Outcome o;
    const auto it = routes_.find(id);
    // An unknown id is answered with a null route, not with an error.
    o.data["route"] = it == routes_.end() ? Json(nullptr) : routeJson(it->second);
    return o;
}

SimService::Outcome SimService::routeStart(const Json& body) {
    const QString mode = needString(body, "mode");
    if (mode != "privacy" && mode != "tunnel") throw BadRequest{QStringLiteral("unknown mode ") + mode};
    if (!signedIn()) return platformError(QStringLiteral("ERR_AUTH_REQUIRED"));
    return mode == "privacy" ? startPrivacy(body) : startTunnel(body);
}

// Picks one node for each of five positions, then creates the route. Nothing is stored until all
// five are found, so a failure leaves no route behind and uses up no id.
SimService::Outcome SimService::startPrivacy(const Json& body) {
    const Json& rc = need(body, "routeConstraint");
    if (!rc.is_object()) throw BadRequest{QStringLiteral("\"routeConstraint\" must be an object")};
    if (const auto existing = privacyRouteId())
        return sdkError(1010, QStringLiteral("A privacy route is already running (route %1)").arg(*existing));

    struct Slot {
        const char* key;
        const char* label;
        const Json* list;
    };
    // The exit first: it is the one the user is most likely to have pinned.
    const Slot positionsInOrder[] = {{"pr", "Farnode", &scenario_.farNodes},
                          {"ps1", "Master", &scenario_.masterNodes},
                          {"pu1", "Pu1", &scenario_.puNodes},
                          {"pu2", "Pu2", &scenario_.puNodes},
                          {"ps2", "Slave", &scenario_.puNodes}};
    // Addresses already taken in this route. pu1, pu2 and ps2 all draw from puNodes, so with two
    // usable nodes there and no constraints, pu1 and pu2 take them and ps2 fails with
    // ERR_NOT_ENOUGH_NODES.
    QStringList used;
    Json positions = Json::object();
    for (const Slot& s : positionsInOrder) {
        const Json c = rc.contains(s.key) ? rc.at(s.key) : Json(nullptr);
        if (!c.is_null() && !c.is_object()) throw BadRequest{QStringLiteral("\"%1\" must be an object").arg(s.key)};
        const auto country = optString(c, "country", QString::fromLatin1(s.key));
        const auto ip = optString(c, "ip", QString::fromLatin1(s.key));
        std::vector<const Json*> candidates;
        for (const Json& n : *s.list) {
            if (!nodeActive(n) || used.contains(nodeAddress(n))) continue;
            if (ip && nodeAddress(n) != *ip) continue;
            if (country && nodeCountry(n) != *country) continue;
            candidates.push_back(&n);
        }
        if (candidates.empty()) {
            const QString label = QString::fromLatin1(s.label);
            // Nothing matched, so the checks below find out why, from the most basic cause on:
            // unknown address, offline, already used.
            if (ip) {
                const Json* known = nullptr;
                for (const Json& n : *s.list)
                    if (nodeAddress(n) == *ip) known = &n;
                if (!known)
                    return platformError(QStringLiteral("ERR_NODE_NOT_FOUND"),
                                         QStringLiteral("No node with the address %1 can be the %2").arg(*ip, label));
                if (!nodeActive(*known))
                    return platformError(QStringLiteral("ERR_NODE_NOT_FOUND"),
                                         QStringLiteral("The node %1 is offline").arg(*ip));
                if (used.contains(*ip))
                    return platformError(QStringLiteral("ERR_VALIDATION"),
                                         QStringLiteral("The node %1 is used twice in this route").arg(*ip));
                // With addresses unique in the list, the node exists, is active and is unused at
                // this point. Only the country filter can have excluded it, so country has a value
                // here.
                return platformError(QStringLiteral("ERR_NODE_NOT_FOUND"),
                                     QStringLiteral("The node %1 is not in %2").arg(*ip, *country));
            }
            if (country)
                return platformError(QStringLiteral("ERR_NOT_ENOUGH_NODES"),
                                     QStringLiteral("No available node in %1 for the %2").arg(*country, label));
            return platformError(QStringLiteral("ERR_NOT_ENOUGH_NODES"));
        }
        // candidates is not empty here, so bounded gives a valid index from 0 to size - 1. The
        // generator is seeded from the options, which makes the picks repeatable for the same
        // sequence of requests.
        const Json& chosen = *candidates[rng_.bounded(static_cast<quint32>(candidates.size()))];
        used << nodeAddress(chosen);
        positions[s.key] = ss(nodeAddress(chosen));
    }

    Route r;
    r.id = nextRouteId_++;
    r.privacy = true;
    for (const char* k : {"pu1", "pu2", "ps1", "ps2", "pr"}) r.positions[k] = positions[k];
    r.status = QStringLiteral("PENDING_START");
    // Copied into the route, so a later change of the connection settings affects only routes
    // started after it.
    r.autoReconnect = autoReconnect_;
    r.killSwitch = killSwitch_;
    const qint64 id = r.id;
    routes_[id] = std::move(r);
    log('I', QStringLiteral("privacy route %1 through %2").arg(id).arg(qs(positions.dump())));

    Outcome o;
    o.data["routeId"] = id;
    // Deferred so that PENDING_START is announced after the answer. Activation follows
    // routeActiveMs later, unless another step replaces it first.
    o.after.push_back([this, id] {
        setStatus(id, QStringLiteral("PENDING_START"));
        schedule(id, options_.routeActiveMs, [this, id] { becomeActive(id); });
    });
    return o;
}

SimService::Outcome SimService::startTunnel(const Json& body) {
    const Json& service = need(body, "service");
    if (!service.is_object()) throw BadRequest{QStringLiteral("\"service\" must be an object")};
    const QString accessId = needString(service, "_id");
    // The service is looked up by "_id" in the scenario and that entry is stored in the route; the
    // other fields the client sent are ignored.
    const Json* access = nullptr;
    for (const Json& a : scenario_.accesses)
        if (qs(a["_id"].get<std::string>()) == accessId) access = &a;
    if (!access)
        return platformError(QStringLiteral("ERR_USER_NOT_PERMITTED"),
                             QStringLiteral("This service is not available to your account"));
    for (const auto& [id, r] : routes_)
        if (!r.privacy && r.service["_id"] == (*access)["_id"]) {
            // No follow-up action is attached, so the client gets the existing id but no new
            // status events.
            Outcome same;  // already there: starting it again is harmless
            same.data["routeId"] = id;
            return same;
        }
    const QString nickname = qs((*access)["nickname"].get<std::string>());
    if (!(*access)["status"]["active"].get<bool>())
        return sdkError(1031, QStringLiteral("Cannot reach %1: the service is offline").arg(nickname));

    Route r;
    r.id = nextRouteId_++;
    r.privacy = false;
    r.status = QStringLiteral("PENDING_START");
    r.service = *access;
    const qint64 id = r.id;
    routes_[id] = std::move(r);
    log('I', QStringLiteral("tunnel route %1 to %2").arg(id).arg(nickname));

    Outcome o;
    o.data["routeId"] = id;
    o.after.push_back([this, id] {
        setStatus(id, QStringLiteral("PENDING_START"));
        schedule(id, options_.routeActiveMs, [this, id] { becomeActive(id); });
    });
    return o;
}

SimService::Outcome SimService::routeStop(const Json& body) {
    const qint64 id = needInteger(body, "routeId");
    Outcome o;
    const auto it = routes_.find(id);
    // Stopping a route that is already going (or gone) is not an error: the
    // client stops all routes at once and may race with their removal.
    if (it == routes_.end() || it->second.status == QStringLiteral("PENDING_STOP")) return o;
    // Scheduling the removal replaces whatever step the route was waiting for, be it activation,
    // loss or reconnection.
    o.after.push_back([this, id] {
        setStatus(id, QStringLiteral("PENDING_STOP"));
        schedule(id, options_.routeStopMs, [this, id] { removeRoute(id); });
    });
    return o;
}

SimService::Outcome SimService::getLog(const Json&) {
    Outcome o;
    o.data["content"] = ss(log_.join(QLatin1Char('\n')));
    o.data["platform"] = ss(QStringLiteral("quarneld-sim %1 on %2 (%3 %4, %5)")
                                .arg(QString::fromStdString(Config::version()), QSysInfo::prettyProductName(),
                                     QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                                     QSysInfo::currentCpuArchitecture()));
    return o;
}

SimService::Outcome SimService::restartService(const Json&) {
    Outcome o;
    // Answer first, then go away: the client sees its answer and then the
    // broken link.
    o.after.push_back([this] {
        // Set at once rather than after the 100 ms, so requests arriving in that gap go unanswered
        // and restart does nothing. That is also why the timer calls doRestart directly: restart
        // would return early.
        restarting_ = true;
        QTimer::singleShot(100, this, &SimService::doRestart);
    });
    return o;
}

SimService::Outcome SimService::getLatestVersion(const Json&) {
    Outcome o;
    // The option wins over the scenario. With neither set, the service reports its own version, so
    // no newer one appears to exist.
    QString v = options_.latestVersion ? *options_.latestVersion
                : scenario_.latestVersion ? *scenario_.latestVersion
                                          : QString::fromStdString(Config::version());
    o.data["version"] = ss(v);
    return o;
}

// The common end of password, second-factor and SSO logins. It keeps a pointer to the account, not
// a copy, so the account must outlive the session. A previous session is simply replaced.
SimService::Outcome SimService::signedInAnswer(const Account& account) {
    signedIn_ = &account;
    log('I', QStringLiteral("signed in ") + account.email);
    Outcome o;
    o.data = Json{{"value", kSignedInMarker}, {"mfaId", nullptr}, {"mfaTypes", Json::array()}};
    return o;
}

SimService::Outcome SimService::userLogin(const Json& body) {
    const QString email = needString(body, "email");
    const QString password = needString(body, "password");
    const Account* a = scenario_.findAccount(email);
    // An unknown address, an account without a password and a wrong password all get the same
    // code. The unverified state is reported only once the password has matched.
    if (!a || !a->password || *a->password != password)
        return platformError(QStringLiteral("ERR_USER_EMAIL_PASSWORD_INCORRECT"));
    if (!a->verified) return platformError(QStringLiteral("ERR_USER_NOT_VERIFIED"));
    if (a->mfaCode) {
        const QString mfaId = newId();
        // No session exists yet: the null "value" and the mfaId tell the client to continue with
        // do_platform_user_response_mfa.
        pendingMfa_.insert(mfaId, a->email);
        Outcome o;
        o.data = Json{{"value", nullptr}, {"mfaId", ss(mfaId)}, {"mfaTypes", Json::array({"totp"})}};
        return o;
    }
    return signedInAnswer(*a);
}

SimService::Outcome SimService::userMfa(const Json& body) {
    const QString mfaId = needString(body, "mfaId");
    const QString type = needString(body, "mfaType");
    const QString code = needString(body, "mfaResponse");
    const auto it = pendingMfa_.constFind(mfaId);
    // Also the outcome after a restart, which clears pendingMfa_, or when an id that already
    // succeeded is used again.
    if (it == pendingMfa_.constEnd()) return platformError(QStringLiteral("ERR_MFA_EXPIRED"));
    if (type != "totp") return platformError(QStringLiteral("ERR_VALIDATION"), QStringLiteral("Unsupported second factor: ") + type);
    const Account* a = scenario_.findAccount(*it);
    // mfaCode can be dereferenced because userLogin adds a pending entry only for accounts that
    // have one. A wrong code leaves the entry in place, so the client may try again with the same
    // mfaId.
    if (!a || code.trimmed() != *a->mfaCode) return platformError(QStringLiteral("ERR_MFA_INVALID"));
    pendingMfa_.remove(mfaId);
    return signedInAnswer(*a);
}

SimService::Outcome SimService::userLogout(const Json&) {
    if (signedIn_) log('I', QStringLiteral("signed out ") + signedIn_->email);
    signedIn_ = nullptr;
    return {};
}

SimService::Outcome SimService::userSsoLogin(const Json& body) {
    const QString email = needString(body, "email");
    const Account* a = scenario_.findAccount(email);
    if (!a || !a->sso) return platformError(QStringLiteral("ERR_SSO_NOT_CONFIGURED"));
    if (!a->verified) return platformError(QStringLiteral("ERR_USER_NOT_VERIFIED"));
    const QString session = newId();
    // The second value is the number of polls so far, which userSsoGetToken counts up.
    ssoSessions_.insert(session, {a->email, 0});
    Outcome o;
    QString uri = a->sso->redirectUri;
    // The session id is added as a "state" parameter, joined with "&" if the URI already has a
    // query and with "?" if not.
    uri += (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("state=") + session;
    o.data = Json{{"ssoSessionId", ss(session)}, {"type", ss(a->sso->type)}, {"redirectUri", ss(uri)}};
    return o;
}

SimService::Outcome SimService::userSsoGetToken(const Json& body) {
    const QString session = needString(body, "sessionID");
    auto it = ssoSessions_.find(session);
    if (it == ssoSessions_.end()) return platformError(QStringLiteral("ERR_SSO_SESSION_INVALID"));
    const Account* a = scenario_.findAccount(it->email);
    if (!a || !a->sso) return platformError(QStringLiteral("ERR_SSO_SESSION_INVALID"));
    // With pollsUntilDone at 3, the first two polls get an empty answer and the third signs in. At
    // 1 or less, the first poll already does.
    if (++it->polls < a->sso->pollsUntilDone) return {};  // the user is still in the browser
    // A session works once; a further poll with the same id gets ERR_SSO_SESSION_INVALID.
    ssoSessions_.erase(it);
    return signedInAnswer(*a);
}

SimService::Outcome SimService::userInfo(const Json&) {
    if (!signedIn_) return platformError(QStringLiteral("ERR_AUTH_REQUIRED"));
    Outcome o;
    o.data = signedIn_->user;
    return o;
}

// Reports success for any object body without reading it, and creates no account: a login with the
// same address afterwards still depends on the scenario.
SimService::Outcome SimService::userSignup(const Json&) { return {}; }

// The list belongs to the scenario, not to the account, so whoever is signed in sees the same
// services. startTunnel searches this same list.
SimService::Outcome SimService::userAccesses(const Json&) {
    if (!signedIn_) return platformError(QStringLiteral("ERR_AUTH_REQUIRED"));
    Outcome o;
    o.data["list"] = scenario_.accesses;
    return o;
}

}  // namespace quarnel::sim

#include "moc_sim_service.cpp"
