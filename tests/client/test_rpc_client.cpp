/*
 * Runs the RPC client against a scripted peer on real sockets and checks the request text, the
 * parsed answers, the failures, the log lines and the link's life cycle. Service ties the two ends
 * together: its start() brings up the peer, connects the client, and installs a responder that
 * records each request and answers it from a Script or from the canned data. Tests drive the
 * client through awaitTask, or through failureOf when the call should fail, and then compare what
 * the peer saw or what LogCapture collected. The table-driven tests pair a _data method with a
 * body that fetches its columns. The responder and the test body share the request list, so both
 * go through the mutex.
 */
#include "support/test_main.h"
#include "test_rpc_client.h"

#include "client/call_deadlines.h"
#include "client/rpc_client.h"
#include "client/rpc_deadline_error.h"
#include "config/config.h"
#include "errors/exceptions.h"
#include "runtime/rpc_transport_windows.h"
#include "support/await_task.h"
#include "support/test_peer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

using namespace quarnel;
using quarnel::test::awaitTask;
using quarnel::test::LogCapture;
using quarnel::test::TestPeer;

namespace {

Json parse(const QString& text) {
    return Json::parse(text.toStdString());
}

// The coordinates carry a decimal part because the parser rejects an integer one, as the row "node
// with integer lat" expects.
const char* kNode =
    R"({"_id":"n1","masterCompatible":false,"status":{"active":true},)"
    R"("location":{"country":"DE","lat":48.1,"lng":11.5},"address":"10.0.0.1"})";
// The keys are not in alphabetical order and include ones such as "zeta" and "alpha" that no check
// reads by name. The tests compare this text with a dump of the parsed value, so sorting the keys
// or dropping an unknown one would fail them.
const char* kAccess =
    R"({"_id":"a1","zeta":[3,{"b":1}],"nickname":"Wiki","publicIP":"1.2.3.4","status":{"active":true},)"
    R"("tenant":{"name":"Acme"},"localIP":"10.1.0.7","alpha":null})";
const char* kUser = R"({"_id":"u1","name":"Ann","email":"ann@example.org","plan":"Cobalt-Monthly","cancels":""})";

// The data a well-behaved service answers for each procedure.
Json cannedData(const std::string& procedure) {
    // Built once, on first use, with the node and access texts pasted into their lists. An edit
    // here reaches every test that relies on canned answers, and responsesAreParsed checks many of
    // these values literally.
    static const std::map<std::string, QString> canned = {
        {"get_service_info", R"({"preBootError":null,"ciCommitSHA":"abc123"})"},
        {"get_nodes_list", QStringLiteral(R"({"list":[%1]})").arg(kNode)},
        {"get_all_routes", R"({"routes":[]})"},
        {"get_route", R"({"route":null})"},
        {"do_route_start", R"({"routeId":11})"},
        {"get_sdk_config", R"({"logLevel":"Warning","sdkNodePort":4433})"},
        {"get_log", R"({"content":"line 1\nline 2","platform":"linux x86_64"})"},
        {"get_latest_version", R"({"version":"1.2.3"})"},
        {"do_platform_user_login", R"({"value":"session-marker"})"},
        {"do_platform_user_response_mfa", R"({"value":"session-marker"})"},
        {"do_platform_user_sso_login", R"({"ssoSessionId":"s1","type":"oidc","redirectUri":"https://id.example/s1"})"},
        {"do_platform_user_sso_get_token", "{}"},
        {"get_platform_user_info", kUser},
        {"get_user_services_accesses", QStringLiteral(R"({"list":[%1]})").arg(kAccess)},
    };
    auto it = canned.find(procedure);
    // A procedure without an entry, such as do_route_stop or do_platform_user_logout, is answered
    // with an empty object, which counts as a success without data.
    return it == canned.end() ? Json::object() : parse(it->second);
}

// A reply: the data and, for a failure, the error class; nothing: no answer at all.
struct Reply {
    Json data;
    // Empty means success: the responder then leaves "errorClass" out of the envelope instead of
    // sending an empty string.
    std::string errorClass;
    QStringList before = {};  // raw lines written ahead of the answer; "%REQ%" stands for its reqId
};
using Script = std::function<std::optional<Reply>(const Json& request)>;

// A peer playing the service on real sockets, and a client started on it.
struct Service {
    // The socket base is derived from this directory, so it must be declared ahead of base.
    // Members are destroyed in reverse order, which also means the client and the peer are gone
    // before the directory is removed.
    QTemporaryDir dir{quarnel::test::scratchRoot() + "/client-XXXXXX"};
    std::string base = (dir.path() + "/quarneld").toStdString();
    std::optional<TestPeer> peer;
    RPCClient client;
    std::mutex mutex;
    // Read it through seen() while the responder may still be adding to it. It is not cleared by a
    // second start().
    std::vector<Json> requests;  // as the peer read them

    // Starts the peer answering with `script` (canned data by default) and the client on it.
    // `maxLineUnits` > 0 sets the transport's line cap.
    bool start(Script script = {}, qsizetype maxLineUnits = 0) {
        // The peer has to exist before the client connects to the same base. Because emplace
        // destroys a former peer first, start() can be called again on one Service, which the link
        // loss test uses to reconnect the same client.
        peer.emplace(base);
        auto transport = std::make_unique<RPCTransportWindows>(base);
        // The cap has to be set here, before the transport is moved into the client.
        if (maxLineUnits > 0) transport->setMaxLineUnits(maxLineUnits);
        awaitTask(client.start(std::move(transport)));
        // The client has already connected when the peer accepts it. A false result reaches the
        // test through QVERIFY(s.start(...)), which ends the test before any call is made.
        if (!peer->acceptClient()) return false;
        peer->startResponder([this, script](const QString& line) -> std::vector<QString> {
            const Json request = Json::parse(line.toStdString());
            {
                // The lock covers only the recording, so a script runs without it. The request is
                // recorded before its answer is made, so a call that a script leaves unanswered
                // still shows up in seen().
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            std::optional<Reply> reply =
                script ? script(request) : Reply{cannedData(request["procedure"].get<std::string>()), {}};
            // No lines at all go back, which leaves the call waiting until its deadline passes or
            // the link ends.
            if (!reply) return {};
            Json envelope = Json::object();
            // The answer echoes the request's id, which is how the client finds the waiting call.
            envelope["reqId"] = request["reqId"];
            envelope["type"] = "procedure";
            envelope["data"] = reply->data;
            if (!reply->errorClass.empty()) envelope["errorClass"] = reply->errorClass;
            std::vector<QString> lines;
            // Each line is copied because replace() changes it in place. With the real id filled
            // in, a bad line looks as if it belonged to the waiting call, so a test can tell
            // whether the client wrongly completes the call with it.
            for (QString line : reply->before)
                lines.push_back(line.replace("%REQ%", QString::fromStdString(request["reqId"].get<std::string>())));
            lines.push_back(QString::fromStdString(envelope.dump()));
            return lines;
        });
        return true;
    }

    // Returns a copy taken under the lock, so the caller can go through it while further requests
    // arrive.
    std::vector<Json> seen() {
        std::lock_guard lock(mutex);
        return requests;
    }
    QStringList seenProcedures() {
        QStringList out;
        for (const Json& r : seen()) out << QString::fromStdString(r["procedure"].get<std::string>());
        return out;
    }
};

// Canned data for everything, with `procedure` answered by `reply` instead.
Script answering(const std::string& procedure, Reply reply) {
    // The procedure and the reply are captured by value, since the script outlives this call and
    // may be run many times.
    return [procedure, reply](const Json& request) -> std::optional<Reply> {
        const std::string name = request["procedure"].get<std::string>();
        if (name == procedure) return reply;
        return Reply{cannedData(name), {}};
    };
}

// The operations, by row name, each started on the client.
QCoro::Task<void> runOperation(RPCClient& c, const QString& op) {
    // Results are dropped, as the caller only looks at what was sent. The names are the row tags
    // of requestsCarryTheirExactBodies_data, so a new row there needs a branch here with arguments
    // that match its expected body.
    if (op == "getServiceInfo") co_await c.getServiceInfo();
    else if (op == "getListQnodes") co_await c.getListQnodes();
    else if (op == "getListMaster") co_await c.getListMaster();
    else if (op == "getListFar") co_await c.getListFar();
    else if (op == "getAllRoutes") co_await c.getAllRoutes();
    else if (op == "getRoute") co_await c.getRoute(3);
    else if (op == "startPrivacyRoute") {
        // Only the address of pu1 and the country of pr are set. The expected body shows that the
        // untouched slots are still sent, with both members null.
        QuarnelRouteConstraint constraint;
        constraint.pu1.ip = QString::fromLatin1("10.0.0.1");
        constraint.pr.country = QString::fromLatin1("CH");
        co_await c.startPrivacyRoute(constraint);
    } else if (op == "startTunnelRoute") co_await c.startTunnelRoute(QuarnelTenantAccess::fromJson(parse(kAccess)));
    else if (op == "stopRoute") co_await c.stopRoute(9);
    else if (op == "setConnectionSettings") co_await c.setConnectionSettings({true, false});
    else if (op == "getSDKConfig") co_await c.getSDKConfig();
    else if (op == "setSDKConfig") co_await c.setSDKConfig(SDKConfig{SDKLogLevel::Debug, std::nullopt});
    else if (op == "getServiceLog") co_await c.getServiceLog();
    else if (op == "restartService") co_await c.restartService();
    else if (op == "getLatestVersion") co_await c.getLatestVersion();
    else if (op == "userSignin") co_await c.userSignin(QString::fromLatin1("ann@example.org"), QString::fromLatin1("hunter2"));
    else if (op == "userResponseMFA") co_await c.userResponseMFA(QString::fromLatin1("m1"), QString::fromLatin1("654321"));
    else if (op == "userSignout") co_await c.userSignout();
    else if (op == "userSSOLogin") co_await c.userSSOLogin(QString::fromLatin1("ann@example.org"));
    else if (op == "userSSOGetToken") co_await c.userSSOGetToken(QString::fromLatin1("s1"));
    else if (op == "getCurrentUser") co_await c.getCurrentUser();
    else if (op == "getUserVeiledServices") co_await c.getUserVeiledServices();
    else qFatal("unknown operation");
}

// Awaits the task and turns its outcome into text, so that a table row can name the expected
// failure as a string. The first matching handler wins, so a type derived from another one listed
// here must stay ahead of its base. An exception of a type not listed is passed on to the caller.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const RPCLinkClosedError&) {
        return QStringLiteral("RPCLinkClosedError");
    } catch (const RPCTransportConnectError&) {
        return QStringLiteral("RPCTransportConnectError");
    } catch (const RPCDeadlineError&) {
        return QStringLiteral("RPCDeadlineError");
    } catch (const QuarnelAPIException& e) {
        // The text of the exception is part of the result, so rows also check how codes and
        // messages are translated, not just which type was thrown.
        return QStringLiteral("QuarnelAPIException ") + e.toString();
    } catch (const QuarnelSDKException& e) {
        return QStringLiteral("QuarnelSDKException ") + e.toString();
    } catch (const QuarnelServiceError& e) {
        return QStringLiteral("QuarnelServiceError ") + e.toString();
    } catch (const GeneralError& e) {
        return QStringLiteral("GeneralError ") + e.message();
    } catch (const JsonTypeError&) {
        return QStringLiteral("JsonTypeError");
    }
    return QStringLiteral("no failure");
}

// The data is pasted in as raw JSON, not quoted or escaped, so the caller must pass a complete
// JSON value. Events are not tied to a call, and the fixed "reqId" only fills the member that
// every line must have as a string.
void sendEvent(TestPeer& peer, const QString& data) {
    peer.sendLine(QStringLiteral(R"({"reqId":"e","type":"event","data":%1})").arg(data));
}

}  // namespace

void TestRPCClient::requestsCarryTheirExactBodies_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("body");
    // The full set of slots in the order they are sent. An unset country or address is written as
    // null rather than left out, and the text comparison would notice the difference.
    const QString allFiveSlots =
        R"({"pu1":{"country":null,"ip":"10.0.0.1"},"pu2":{"country":null,"ip":null},"ps1":{"country":null,"ip":null},)"
        R"("ps2":{"country":null,"ip":null},"pr":{"country":"CH","ip":null}})";
    // The row's tag is more than a label: the test hands it to runOperation to choose the call.
    QTest::newRow("getServiceInfo") << "get_service_info" << "{}";
    QTest::newRow("getListQnodes") << "get_nodes_list" << R"({"type":"pu"})";
    QTest::newRow("getListMaster") << "get_nodes_list" << R"({"type":"master"})";
    QTest::newRow("getListFar") << "get_nodes_list" << R"({"type":"farnode"})";
    QTest::newRow("getAllRoutes") << "get_all_routes" << "{}";
    QTest::newRow("getRoute") << "get_route" << R"({"routeId":3})";
    QTest::newRow("startPrivacyRoute") << "do_route_start"
                                       << QStringLiteral(R"({"mode":"privacy","routeConstraint":%1})").arg(allFiveSlots);
    // The access parsed from kAccess must go out again exactly as it came in, including members
    // the client has no use for.
    QTest::newRow("startTunnelRoute") << "do_route_start" << QStringLiteral(R"({"mode":"tunnel","service":%1})").arg(kAccess);
    QTest::newRow("stopRoute") << "do_route_stop" << R"({"routeId":9})";
    QTest::newRow("setConnectionSettings") << "do_set_connection_settings" << R"({"autoReconnect":true,"killSwitch":false})";
    QTest::newRow("getSDKConfig") << "get_sdk_config" << "{}";
    // The port was passed as nullopt and is sent as an explicit null.
    QTest::newRow("setSDKConfig") << "do_set_sdk_config" << R"({"logLevel":"Debug","sdkNodePort":null})";
    QTest::newRow("getServiceLog") << "get_log" << "{}";
    QTest::newRow("restartService") << "do_restart_service" << "{}";
    QTest::newRow("getLatestVersion") << "get_latest_version" << "{}";
    QTest::newRow("userSignin") << "do_platform_user_login" << R"({"email":"ann@example.org","password":"hunter2"})";
    // The caller gives only the challenge id and the code; the client adds the "totp" type itself.
    QTest::newRow("userResponseMFA") << "do_platform_user_response_mfa"
                                     << R"({"mfaId":"m1","mfaType":"totp","mfaResponse":"654321"})";
    QTest::newRow("userSignout") << "do_platform_user_logout" << "{}";
    QTest::newRow("userSSOLogin") << "do_platform_user_sso_login" << R"({"email":"ann@example.org"})";
    QTest::newRow("userSSOGetToken") << "do_platform_user_sso_get_token" << R"({"sessionID":"s1"})";
    QTest::newRow("getCurrentUser") << "get_platform_user_info" << "{}";
    QTest::newRow("getUserVeiledServices") << "get_user_services_accesses" << "{}";
}

void TestRPCClient::requestsCarryTheirExactBodies() {
    QFETCH(QString, procedure);
    QFETCH(QString, body);
    Service s;
    QVERIFY(s.start());
    awaitTask(runOperation(s.client, QString::fromLatin1(QTest::currentDataTag())));
    const auto requests = s.seen();
    // One operation must send exactly one request, so a hidden retry or a preparatory call would
    // fail here.
    QCOMPARE(requests.size(), 1u);
    const Json& r = requests.front();
    // Whole texts are compared, so the order of the members and the absence of spaces count as
    // well. The id differs from run to run and is therefore taken from the request itself; its
    // form is checked separately below.
    QCOMPARE(QString::fromStdString(r.dump()),
             QStringLiteral(R"({"reqId":"%1","type":"procedure","procedure":"%2","data":%3})")
                 .arg(QString::fromStdString(r["reqId"].get<std::string>()), procedure, body));
    // The pattern of a random UUID: the third group starts with the version digit 4 and the fourth
    // with one of 8, 9, a or b. Upper case digits or surrounding braces would not match.
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                .match(QString::fromStdString(r["reqId"].get<std::string>()))
                .hasMatch());
}

void TestRPCClient::responsesAreParsed() {
    Service s;
    QVERIFY(s.start());
    RPCClient& c = s.client;

    const ServiceInfo info = awaitTask(c.getServiceInfo());
    QVERIFY(!info.preBootError);
    QCOMPARE(info.ciCommitSHA, QStringLiteral("abc123"));

    const auto nodes = awaitTask(c.getListFar());
    QCOMPARE(nodes.size(), 1);
    QCOMPARE(nodes[0].address, QStringLiteral("10.0.0.1"));
    QCOMPARE(nodes[0].lat, 48.1);

    // A null "route" is a valid answer meaning that there is none, not a parse error.
    QVERIFY(!awaitTask(c.getRoute(1)).has_value());
    QCOMPARE(awaitTask(c.startPrivacyRoute({})).routeId, qint64(11));

    const SDKConfig config = awaitTask(c.getSDKConfig());
    QCOMPARE(config.logLevel, SDKLogLevel::Warning);
    QCOMPARE(config.sdkNodePort, std::optional<qint64>(4433));

    const ServiceLog log = awaitTask(c.getServiceLog());
    QCOMPARE(log.content, QStringLiteral("line 1\nline 2"));
    QCOMPARE(log.platform, QStringLiteral("linux x86_64"));

    // Each part of the version has three decimal places: "1.2.3" gives 1 * 1000000 + 2 * 1000 + 3
    // = 1002003, so versions can be compared as numbers.
    QCOMPARE(awaitTask(c.getLatestVersion()).number, qint64(1002003));
    QCOMPARE(awaitTask(c.userSignin("a", "b")).value, std::optional<QString>("session-marker"));
    QCOMPARE(awaitTask(c.userSSOLogin("a")).redirectUri, QStringLiteral("https://id.example/s1"));
    // An empty object is a normal answer to this poll and leaves signin empty, whereas the
    // password sign-in treats the same answer as an error.
    QVERIFY(!awaitTask(c.userSSOGetToken("s1")).signin);
    QCOMPARE(awaitTask(c.getCurrentUser()).getPlanDisplayName(), QStringLiteral("Cobalt-Monthly"));

    const auto accesses = awaitTask(c.getUserVeiledServices());
    QCOMPARE(accesses.size(), 1);
    // The parsed access keeps the JSON it was read from, with its key order and unknown members.
    // The tunnel start depends on this, as it sends the access back unchanged.
    QCOMPARE(QString::fromStdString(accesses[0].rawData.dump()), QString::fromLatin1(kAccess));
}

void TestRPCClient::errorResponsesRaiseTheirTypes_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("errorClass");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("failure");
    // An empty message is replaced by a readable text for the code.
    QTest::newRow("platform, empty message") << "get_route" << "platform" << R"({"platform_code":"ERR_NETWORK","message":""})"
                                             << "QuarnelAPIException {platform_code: ERR_NETWORK, message: Network error, "
                                                "please check your internet connection.}";
    // Without "platform_code" the code is read from "code". Without a message, and with no text of
    // its own for this code, the code doubles as the message.
    QTest::newRow("platform, code member") << "get_route" << "platform" << R"({"code":"ERR_MFA_INVALID"})"
                                           << "QuarnelAPIException {platform_code: ERR_MFA_INVALID, message: ERR_MFA_INVALID}";
    // A code of the wrong JSON type is not converted: the caller gets the type error instead of a
    // platform error.
    QTest::newRow("platform, numeric code") << "get_route" << "platform" << R"({"platform_code":13})" << "JsonTypeError";
    // The number 1031 is translated to its name, which also fills in for the absent message.
    QTest::newRow("sdk") << "get_route" << "sdk" << R"({"code":1031})" << "QuarnelSDKException {code: tcp_error, message: tcp_error}";
    QTest::newRow("generic, empty data") << "get_route" << "generic" << "{}"
                                         << "QuarnelServiceError {error: Unknown error, stack: Unknown stack trace}";
    QTest::newRow("error data not an object") << "get_route" << "generic" << "[]" << "JsonTypeError";
    QTest::newRow("success data not an object") << "get_route" << "" << R"("route")" << "JsonTypeError";
    // Status names are matched with their case: "route_active" is refused, while the routes with
    // "ROUTE_ACTIVE" in the stopAllRoutes test are accepted.
    QTest::newRow("malformed route") << "get_route" << "" << R"({"route":{"id":1,"status":"route_active"}})" << "JsonTypeError";
    QTest::newRow("node with integer lat")
        << "get_nodes_list" << ""
        << R"({"list":[{"_id":"n","masterCompatible":true,"status":{"active":true},"location":{"country":"DE","lat":48,"lng":1.5},"address":"a"}]})"
        << "JsonTypeError";
    // With nothing usable in the answer the failure quotes the received JSON, here "{}".
    QTest::newRow("sign-in answer with neither") << "do_platform_user_login" << "" << "{}"
                                                 << "GeneralError Invalid signin response JSON: {}";
}

void TestRPCClient::errorResponsesRaiseTheirTypes() {
    QFETCH(QString, procedure);
    QFETCH(QString, errorClass);
    QFETCH(QString, data);
    QFETCH(QString, failure);
    Service s;
    QVERIFY(s.start(answering(procedure.toStdString(), Reply{parse(data), errorClass.toStdString()})));
    // The row's procedure chooses the client call that triggers it. A row for another procedure
    // needs a line of its own here, or its failure text would never be compared.
    if (procedure == "get_route") QCOMPARE(failureOf(s.client.getRoute(1)), failure);
    if (procedure == "get_nodes_list") QCOMPARE(failureOf(s.client.getListQnodes()), failure);
    if (procedure == "do_platform_user_login") QCOMPARE(failureOf(s.client.userSignin("a", "b")), failure);
    // The link stays usable after a failed call.
    QCOMPARE(awaitTask(s.client.getServiceInfo()).ciCommitSHA, QStringLiteral("abc123"));
}

// A service that takes a call and stays silent: the call fails at its
// deadline; the link is not given up and answers the next call.
void TestRPCClient::callsPastTheirDeadlineFailAndTheLinkGoesOn() {
    using namespace std::chrono_literals;
    Service s;
    QVERIFY(s.start([](const Json& request) -> std::optional<Reply> {
        const std::string name = request["procedure"].get<std::string>();
        // Only get_route is left without an answer, so the later getServiceInfo can show that the
        // link still works.
        if (name == "get_route") return std::nullopt;
        return Reply{cannedData(name), {}};
    }));
    QSignalSpy lost(&s.client, &RPCClient::linkLost);
    // The deadlines are static and outlast this test, so the short one has to be undone with
    // resetAll() or later get_route calls would run with 200 ms too.
    CallDeadlines::set(RPCProcedureName::get_route, 200ms);
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOf(s.client.getRoute(1)), QStringLiteral("RPCDeadlineError"));
    const qint64 waited = clock.elapsed();
    CallDeadlines::resetAll();
    // The lower bound shows that the call did not give up early. The upper one is wide, so a slow
    // machine does not fail the test, yet a call that hangs does.
    QVERIFY2(waited >= 200 && waited < 5000, qPrintable(QString::number(waited)));
    QCOMPARE(log.count("[E]  RPCClient: get_route had no answer within 200 ms, giving up"), 1);
    QCOMPARE(awaitTask(s.client.getServiceInfo()).ciCommitSHA, QStringLiteral("abc123"));
    QCOMPARE(lost.count(), 0);
    // Every call has a deadline, but a single sign-on poll, which waits on the user.
    QCOMPARE(CallDeadlines::of(RPCProcedureName::do_platform_user_sso_get_token), std::nullopt);
    QVERIFY(CallDeadlines::of(RPCProcedureName::get_service_info).has_value());
}

void TestRPCClient::secretsNeverReachTheLog() {
    Service s;
    QVERIFY(s.start());
    // The capture starts after the link is up, so it holds only what the calls below log.
    LogCapture log;
    awaitTask(s.client.userSignin("ann@example.org", "hunter2"));
    awaitTask(s.client.userResponseMFA("mfa-challenge-1", "654321"));
    awaitTask(s.client.userSSOLogin("ann@example.org"));
    awaitTask(s.client.userSSOGetToken("sso-session-1"));
    const QString text = log.text();
    // Covers what is sent as well as what is received: the password, the code and the challenge id
    // go out, the token and the redirect address come back, and the session id must not show
    // either.
    for (const char* secret : {"hunter2", "654321", "session-marker", "mfa-challenge-1", "sso-session-1", "id.example/s1"})
        QVERIFY2(!text.contains(secret), secret);
    // Masking works member by member: the address and the "totp" type stay readable, while the
    // secret values become asterisks of a fixed number that does not give away their length.
    QCOMPARE(log.count(QString::fromUtf8("[D]  \u2728 [RPCClient] invokeMethod<String>(do_platform_user_login, "
                                         "{ \"json_data\": {\"email\":\"ann@example.org\",\"password\":\"******\"} })")),
             1);
    QCOMPARE(log.count(QString::fromUtf8("[D]  \u2728 [RPCClient] invokeMethod<String>(do_platform_user_response_mfa, "
                                         "{ \"json_data\": {\"mfaId\":\"******\",\"mfaType\":\"totp\",\"mfaResponse\":\"******\"} })")),
             1);
    QCOMPARE(log.count(QString::fromUtf8("[D]  \u2728 [RPCClient] do_platform_user_login ==> {\"data\":{\"value\":\"******\"}}")), 1);
    QCOMPARE(log.count(QString::fromUtf8("[D]  \u2728 [RPCClient] do_platform_user_sso_login ==> {\"data\":{\"ssoSessionId\":"
                                         "\"******\",\"type\":\"oidc\",\"redirectUri\":\"******\"}}")),
             1);
    // Other answers are logged as received.
    awaitTask(s.client.getRoute(4));
    // An answer without secret members shows that the masking leaves ordinary data alone.
    QCOMPARE(log.count(QString::fromUtf8("[D]  \u2728 [RPCClient] get_route ==> {\"data\":{\"route\":null}}")), 1);
}

// A large answer is logged as far as the budget goes, with its whole length;
// the caller still gets all of it. Masking comes first, so a secret at the
// cut shows no part of itself.
void TestRPCClient::largeMessagesAreLoggedCutAfterMasking() {
    const std::string content(200000, 'x');
    // Puts the token of a sign-in answer just across the cut of the log text:
    // {"data":{"pad":"…","value":"  starts at byte 4096 - 3.
    const std::string pad(RPCClient::kLogTextBytes - 29, 'p');
    Service s;
    QVERIFY(s.start([&](const Json& request) -> std::optional<Reply> {
        const std::string name = request["procedure"].get<std::string>();
        if (name == "get_log") return Reply{Json{{"content", content}, {"platform", "linux"}}, {}};
        if (name == "do_platform_user_login") return Reply{Json{{"pad", pad}, {"value", "session-marker"}}, {}};
        return Reply{cannedData(name), {}};
    }));
    // The length of the answer line as the peer writes it (reqIds are 36 characters).
    const auto lineBytes = [](const Json& data) {
        // Rebuilds the envelope only to measure it. The zeros stand in for the id, since its
        // length matters and its value does not. The logged length is that of the whole line,
        // although the logged text starts at "data".
        return Json{{"reqId", std::string(36, '0')}, {"type", "procedure"}, {"data", data}}.dump().size();
    };
    LogCapture log;

    QCOMPARE(awaitTask(s.client.getServiceLog()).content.size(), qsizetype(content.size()));
    const QStringList logLines = log.linesContaining(QString::fromUtf8("\u2728 [RPCClient] get_log ==> "));
    QCOMPARE(logLines.size(), 1);
    const QString note = QString::fromUtf8("\u2026 (cut; the message has %1 bytes)")
                             .arg(lineBytes(Json{{"content", content}, {"platform", "linux"}}));
    QVERIFY2(logLines[0].endsWith(note), qPrintable(logLines[0].right(80)));
    // Takes everything after the first separator, leaving the text that the budget applies to,
    // followed by the note.
    const QString shown = logLines[0].section(QStringLiteral(" ==> "), 1);
    // The budget counts bytes and QString counts UTF-16 units; they agree here because the cut
    // text is plain ASCII. The note comes on top of the budget.
    QCOMPARE(shown.size(), qsizetype(RPCClient::kLogTextBytes) + note.size());
    QVERIFY(shown.startsWith(QStringLiteral("{\"data\":{\"content\":\"xxxx")));

    awaitTask(s.client.userSignin("ann@example.org", "hunter2"));
    const QStringList signin = log.linesContaining(QString::fromUtf8("\u2728 [RPCClient] do_platform_user_login ==> "));
    QCOMPARE(signin.size(), 1);
    // In the log text 16 bytes stand ahead of the pad and 11 between it and the value. With a pad
    // of kLogTextBytes - 29 that makes kLogTextBytes - 2, so just two asterisks fit before the
    // cut.
    QVERIFY2(signin[0].contains(QString::fromStdString(pad + "\",\"value\":\"**")), qPrintable(signin[0].right(80)));
    // Had the text been cut before it was masked, the start of the token could have been left here
    // in the clear.
    QVERIFY(!signin[0].contains("\"value\":\"s"));
    QVERIFY(!log.text().contains("session-marker"));

    // An event: the same budget, and the route event still arrives.
    QStringList events;
    // As the context object it ends the connection when it is destroyed. It is declared after the
    // list the lambda writes to, so the connection goes before the list does.
    QObject subscriber;
    connect(&s.client, &RPCClient::userRouteStatusEvent, &subscriber,
            [&](const UserRouteEventArgs& a) { events << QString::number(a.routeId); });
    sendEvent(*s.peer, QStringLiteral(R"({"type":"UserRouteStatus","routeId":6,"status":"ROUTE_ACTIVE","note":"%1"})")
                           .arg(QString(100000, u'n')));
    QTRY_COMPARE(events, QStringList{"6"});
    const QStringList eventLines = log.linesContaining("Received real-time event: ");
    QCOMPARE(eventLines.size(), 1);
    // Unlike the note for an answer, the one for an event gives no length.
    QVERIFY(eventLines[0].endsWith(QString::fromUtf8("\u2026 (cut)")));
    // The 100 units leave room for the log prefix and the note around the budget.
    QVERIFY(eventLines[0].size() < int(RPCClient::kLogTextBytes) + 100);
}

void TestRPCClient::routeEventsArePublishedToSubscribersInOrder() {
    Service s;
    QVERIFY(s.start());
    QStringList calls;
    // Both objects are connected to the same signal, and Qt calls slots in the order they were
    // connected, hence "first" before "second" below.
    QObject first, second;
    connect(&s.client, &RPCClient::userRouteStatusEvent, &first, [&](const UserRouteEventArgs& a) {
        calls << QStringLiteral("first %1 %2").arg(a.routeId).arg(toWire(a.status));
    });
    connect(&s.client, &RPCClient::userRouteStatusEvent, &second, [&](const UserRouteEventArgs& a) {
        calls << QStringLiteral("second %1").arg(a.routeId);
    });
    LogCapture log;
    // The first three events must not be published: another type, an unknown status, and a route
    // id given as a string. The valid one is sent last, so once it has arrived the others have
    // been handled, and an exact match of the calls shows that none of them got through.
    sendEvent(*s.peer, R"({"type":"SomethingElse","routeId":1,"status":"ROUTE_ACTIVE"})");
    sendEvent(*s.peer, R"({"type":"UserRouteStatus","routeId":2,"status":"GONE"})");
    sendEvent(*s.peer, R"({"type":"UserRouteStatus","routeId":"3","status":"ROUTE_ACTIVE"})");
    sendEvent(*s.peer, R"({"type":"UserRouteStatus","routeId":4,"status":"RECONNECTING_WITH_KILLSW"})");
    QTRY_COMPARE(calls, (QStringList{"first 4 RECONNECTING_WITH_KILLSW", "second 4"}));
    QCOMPARE(log.count("[D]  Received real-time event: {\"type\":\"SomethingElse\",\"routeId\":1,\"status\":\"ROUTE_ACTIVE\"}"), 1);
    // Logging comes before any filtering, so the three ignored events are logged as well.
    QCOMPARE(log.count("Received real-time event: "), 4);
}

void TestRPCClient::unreadableLinesAreDroppedAndTheLinkGoesOn_data() {
    QTest::addColumn<QString>("line");    // sent ahead of the answer to the waiting call
    QTest::addColumn<QString>("reason");  // as both channels log it; empty: the transport skips the line
    // Each line carries the waiting call's reqId and a text that must not reach the log.
    const QString head = QStringLiteral(R"({"reqId":"%REQ%","type":"procedure","data":{"note":"s3cret")");
    // The head leaves both the data object and the envelope open. One brace closes only the data,
    // so the line ends too early; the other rows built on it close both. The reason stops at "byte
    // " because the position that follows is not checked.
    QTest::newRow("invalid JSON") << head + "}" << "not valid JSON (byte ";
    QTest::newRow("number out of range") << head + R"(,"n":1e999999}})" << "a number is out of range";
    // Properly balanced JSON of a little over 200000 units, which stays below the line cap. It
    // therefore reaches the parser and is refused for its depth, not its length.
    QTest::newRow("very deep nesting") << head + R"(,"n":)" + QString(100000, u'[') + QString(100000, u']') + "}}"
                                       << "nested deeper than 512 levels";
    QTest::newRow("lone surrogate") << QStringLiteral(R"({"reqId":"%REQ%","type":"procedure","data":{"note":"s3cret)") +
                                           QChar(0xD800) + R"("}})"
                                    << "not valid UTF-16 text (a lone surrogate)";
    // In the raw string the escape is six plain characters, so the line is valid text and only the
    // JSON parser objects. The row before sends the bare surrogate and is refused earlier, with
    // another reason.
    QTest::newRow("escaped lone surrogate") << QStringLiteral(R"({"reqId":"%REQ%","type":"procedure","data":{"note":"s3cret\ud800"}})")
                                            << "not valid JSON (byte ";
    QTest::newRow("not an object") << R"(["%REQ%","s3cret"])" << "not a JSON object";
    QTest::newRow("numeric reqId") << R"({"reqId":7,"type":"procedure","data":{"note":"s3cret"}})"
                                   << R"("reqId" is missing or not a string)";
    QTest::newRow("unknown type") << R"({"reqId":"%REQ%","type":"answer","data":{"note":"s3cret"}})"
                                  << R"("type" is not "procedure" or "event")";
    QTest::newRow("unknown errorClass") << head + R"(},"errorClass":"fatal"})" << R"("errorClass" is not a known error class)";
    // More than 300000 units against a cap of 262144, so the transport skips the line and neither
    // channel sees it.
    QTest::newRow("over-long line") << head + R"(,"pad":")" + QString(300000, u'x') + R"("}})" << "";
}

void TestRPCClient::unreadableLinesAreDroppedAndTheLinkGoesOn() {
    QFETCH(QString, line);
    QFETCH(QString, reason);
    constexpr qsizetype kCap = 256 * 1024;  // above the deep line, below the long one
    Service s;
    // Only the first call's answer comes after the unreadable line.
    auto first = std::make_shared<std::atomic<bool>>(true);
    QVERIFY(s.start(
        [line, first](const Json& request) -> std::optional<Reply> {
            Reply reply{cannedData(request["procedure"].get<std::string>()), {}};
            // exchange(false) returns true just once, so only the first request gets the bad line.
            // The flag is shared through a pointer because std::function copies its lambda, and
            // each copy would otherwise have a flag of its own.
            if (first->exchange(false)) reply.before << line;
            return reply;
        },
        kCap));
    QStringList events;
    QObject subscriber;
    connect(&s.client, &RPCClient::userRouteStatusEvent, &subscriber,
            [&](const UserRouteEventArgs& a) { events << QStringLiteral("%1 %2").arg(a.routeId).arg(toWire(a.status)); });
    LogCapture log;

    // The waiting call is completed by its real answer, not by the line ahead of it.
    QCOMPARE(awaitTask(s.client.getServiceInfo()).ciCommitSHA, QStringLiteral("abc123"));
    if (reason.isEmpty()) {
        // The number is the cap set above, 256 * 1024 = 262144.
        QCOMPARE(log.count("[E]  RPCTransportWindows: skipping a received line longer than 262144 UTF-16 code units"), 1);
        QCOMPARE(log.count("[E]"), 1);
    } else {
        // Both channels read every line and each reports the bad one, hence one message from each
        // and two errors in total. The reason is quoted, the content never is.
        QCOMPARE(log.count("[E]  MethodChannelDesktop: dropping a malformed line: " + reason), 1);
        QCOMPARE(log.count("[E]  EventChannelDesktop: dropping a malformed line: " + reason), 1);
        QCOMPARE(log.count("[E]"), 2);
    }
    QVERIFY(!log.text().contains("s3cret"));

    // The link goes on: a following call completes and a following event arrives.
    QCOMPARE(awaitTask(s.client.getLatestVersion()).version, QStringLiteral("1.2.3"));
    sendEvent(*s.peer, R"({"type":"UserRouteStatus","routeId":5,"status":"ROUTE_ACTIVE"})");
    QTRY_COMPARE(events, QStringList{"5 ROUTE_ACTIVE"});
}

void TestRPCClient::stopAllRoutesWithoutRoutesOnlyLists() {
    Service s;
    QVERIFY(s.start());
    awaitTask(s.client.stopAllRoutes());
    // An empty list leads to no stop request at all.
    QCOMPARE(s.seenProcedures(), QStringList{"get_all_routes"});
}

void TestRPCClient::stopAllRoutesStopsEveryRouteAndReportsAFailure() {
    Service s;
    QVERIFY(s.start([](const Json& request) -> std::optional<Reply> {
        const std::string name = request["procedure"].get<std::string>();
        if (name == "get_all_routes")
            return Reply{parse(R"({"routes":[{"id":1,"status":"ROUTE_ACTIVE"},{"id":2,"status":"PENDING_START"},{"id":3,"status":"ROUTE_ACTIVE"}]})"), {}};
        // The listing request has returned by now, so only stop requests, which carry a route id,
        // get this far. The second of three routes fails, which shows whether the loop goes on
        // after an error.
        if (request["data"]["routeId"] == 2) return Reply{parse(R"({"code":2020,"message":"no answer"})"), "sdk"};
        return Reply{Json::object(), {}};
    }));
    // The failure is raised only after the remaining routes have been tried, as the requests below
    // show.
    QCOMPARE(failureOf(s.client.stopAllRoutes()), QStringLiteral("QuarnelSDKException {code: no_response, message: no answer}"));
    const auto requests = s.seen();
    // One listing and three stops.
    QCOMPARE(requests.size(), 4u);
    QStringList stopped;
    // Starts at 1 because request 0 is the listing.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        QVERIFY(requests[i]["procedure"] == "do_route_stop");
        stopped << QString::number(requests[i]["data"]["routeId"].get<int>());
    }
    QCOMPARE(stopped, (QStringList{"1", "2", "3"}));
}

void TestRPCClient::linkLossFailsPendingCallsAndFiresTheHook() {
    Service s;
    // get_route is never answered.
    QVERIFY(s.start([](const Json& request) -> std::optional<Reply> {
        if (request["procedure"] == "get_route") return std::nullopt;
        return Reply{cannedData(request["procedure"].get<std::string>()), {}};
    }));
    QSignalSpy lost(&s.client, &RPCClient::linkLost);
    int published = 0;
    QObject subscriber;
    connect(&s.client, &RPCClient::userRouteStatusEvent, &subscriber, [&](const UserRouteEventArgs&) { ++published; });

    // failureOf blocks in its own wait, so the hang-up is queued first and runs from the event
    // loop while the call is pending. It waits until the peer has read the request; otherwise the
    // link could drop before the call was sent.
    QTimer::singleShot(0, &s.client, [&] {
        QTRY_VERIFY(s.seen().size() == 1u);  // the call is out
        s.peer->hangUp();
    });
    QCOMPARE(failureOf(s.client.getRoute(1)), QStringLiteral("RPCLinkClosedError"));
    QTRY_COMPARE(lost.count(), 1);
    // The dead transport is released, so a new one can be given to start().
    QCOMPARE(s.client.transport(), nullptr);

    // Subscribers are gone after the loss.
    Q_EMIT s.client.userRouteStatusEvent(UserRouteEventArgs{1, UserRouteStatus::ROUTE_ACTIVE});
    // The signal is emitted by hand after the loss. The count stays 0 because the client has
    // dropped its subscribers, so they must connect again after a restart.
    QCOMPARE(published, 0);
    // Without a link a call fails with the same error as one that was cut off, rather than waiting
    // for a deadline.
    QCOMPARE(failureOf(s.client.getServiceInfo()), QStringLiteral("RPCLinkClosedError"));

    // The same client runs again on a new transport.
    QVERIFY(s.start());
    QCOMPARE(awaitTask(s.client.getServiceInfo()).ciCommitSHA, QStringLiteral("abc123"));
    // Still the one loss from before: starting again reports nothing.
    QCOMPARE(lost.count(), 1);
}

void TestRPCClient::startWithoutServiceFailsQuietly() {
    Service s;
    QSignalSpy lost(&s.client, &RPCClient::linkLost);
    // No peer was created, so nothing listens on the base and the connection fails.
    QCOMPARE(failureOf(s.client.start(std::make_unique<RPCTransportWindows>(s.base))),
             QStringLiteral("RPCTransportConnectError"));
    s.client.reset();
    // Gives a signal that is still queued time to arrive, since a count of 0 taken at once would
    // prove little.
    QTest::qWait(50);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(s.client.transport(), nullptr);
}

void TestRPCClient::stopReleasesTheLinkWithoutReportingALoss() {
    Service s;
    QVERIFY(s.start());
    QSignalSpy lost(&s.client, &RPCClient::linkLost);
    awaitTask(s.client.stop());
    // The peer must see the connection closed, so stop() really releases the socket and does not
    // just forget it.
    QVERIFY(s.peer->clientClosed());
    QTest::qWait(50);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(failureOf(s.client.getServiceInfo()), QStringLiteral("RPCLinkClosedError"));
}

void TestRPCClient::deliberateStopLogsNoErrorAndEndsWaitingCalls() {
    Service s;
    // get_route is never answered.
    QVERIFY(s.start([](const Json& request) -> std::optional<Reply> {
        if (request["procedure"] == "get_route") return std::nullopt;
        return Reply{cannedData(request["procedure"].get<std::string>()), {}};
    }));
    QSignalSpy lost(&s.client, &RPCClient::linkLost);
    LogCapture log;
    QTimer::singleShot(0, &s.client, [&] {
        QTRY_VERIFY(s.seen().size() == 1u);  // the call is out
        // The task is kept but not awaited: a QCoro task starts running when it is called, and
        // waiting here would hold up the loop that has to end the pending call.
        auto stopping = s.client.stop();
    });
    QCOMPARE(failureOf(s.client.getRoute(1)), QStringLiteral("RPCLinkClosedError"));
    QVERIFY(s.peer->clientClosed());
    QTest::qWait(50);  // let the retired link's clean-up run
    // The transport must shut down exactly once, even though the stop and the later clean-up both
    // deal with the same link.
    QCOMPARE(log.count("RPCTransportWindows: Stopped I/O threads"), 1);
    QCOMPARE(log.count("[E]"), 0);
    QCOMPARE(lost.count(), 0);
}

void TestRPCClient::signupOpensTheConsolePage() {
    // The client is never started, as signing up needs no link to the service.
    RPCClient client;
    QStringList opened;
    // Replaces the opener, so no browser starts during the test; returning true reports the page
    // as opened.
    client.setUrlOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    awaitTask(client.userSignup());
    QCOMPARE(opened, QStringList{QStringLiteral("https://") + QString::fromStdString(Config::consoleHost()) + "/auth/signup"});
}

QUARNEL_TEST_GUILESS_MAIN(TestRPCClient)
#include "moc_test_rpc_client.cpp"
