/*
 * Checks how JSON bodies become typed RPC responses, and how requests and procedure names are
 * written for the wire. Most of it is one table: a body is read by parseRPCResponse and the result
 * is written back with toJson, so a row pins down both directions at once. The remaining cases
 * cover what such a table can't show: buffer addresses across a move, the text of an error, and
 * requests that lack their payload. The cases share no state and need no running service.
 */
#include "support/test_main.h"
#include "test_rpc_procedures.h"

#include "errors/general_error.h"
#include "protocol/rpc_procedures.h"

#include <QTest>

using namespace quarnel;

void TestRPCProcedures::responsesAreReadByProcedure_data() {
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("written");  // the response's JSON form; empty: reading fails
    QTest::newRow("route null") << "get_route" << R"({"route":null})" << R"({"route":null})";
    // An absent route reads the same as a null one, and is written back as an explicit null.
    QTest::newRow("route absent") << "get_route" << "{}" << R"({"route":null})";
    // Only three fields are given; the other five come back as null, so the written form has a
    // fixed set of keys.
    QTest::newRow("route present") << "get_route" << R"({"route":{"id":5,"pr":"e","status":"ROUTE_ACTIVE"}})"
                                   << R"({"route":{"id":5,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":"e","status":"ROUTE_ACTIVE","service":null}})";
    QTest::newRow("route not an object") << "get_route" << R"({"route":5})" << "";
    QTest::newRow("service info without commit") << "get_service_info" << R"({"preBootError":null})"
                                                 << R"({"preBootError":null,"ciCommitSHA":""})";
    QTest::newRow("service info with pre-boot error") << "get_service_info" << R"({"preBootError":"no tun","ciCommitSHA":"abc123"})"
                                                      << R"({"preBootError":"no tun","ciCommitSHA":"abc123"})";
    QTest::newRow("pre-boot error a number") << "get_service_info" << R"({"preBootError":1})" << "";
    // The text "true" is not converted to a boolean: autoReconnect falls back to false, as does
    // the absent killSwitch. No error is raised, unlike for a preBootError of the wrong type
    // above.
    QTest::newRow("connection settings, text true") << "get_connection_settings" << R"({"autoReconnect":"true"})"
                                                    << R"({"autoReconnect":false,"killSwitch":false})";
    QTest::newRow("stop ignores its body") << "do_route_stop" << R"({"anything":[1,2]})" << "{}";
    QTest::newRow("restart ignores its body") << "do_restart_service" << R"({"x":null})" << "{}";
    QTest::newRow("signup ignores its body") << "do_platform_user_signup" << "{}" << "{}";
    // List elements that are not text are kept as their JSON text: 42 becomes "42" and null
    // becomes "null".
    QTest::newRow("countries as text") << "get_nodes_country" << R"({"list":["DE",42,null]})" << R"({"list":["DE","42","null"]})";
    // One unreadable status fails the whole list; the good route with id 1 is not returned alone.
    QTest::newRow("all routes, one bad") << "get_all_routes"
                                         << R"({"routes":[{"id":1,"status":"ROUTE_ACTIVE"},{"id":2,"status":"Active"}]})" << "";
    // Here absence is an error, while get_route accepts an empty body: a missing list is not taken
    // for an empty one.
    QTest::newRow("all routes absent") << "get_all_routes" << "{}" << "";
    // 3.0 is parsed as a floating-point number, and an id must be an integer, even though the
    // value is whole.
    QTest::newRow("route id floating") << "do_route_start" << R"({"routeId":3.0})" << "";
    QTest::newRow("route id") << "do_route_start" << R"({"routeId":3})" << R"({"routeId":3})";
    // The body names platform first and the written form names content first, so the order of keys
    // comes from the response and not from the body.
    QTest::newRow("log") << "get_log" << R"({"platform":"p","content":"c"})" << R"({"content":"c","platform":"p"})";
    QTest::newRow("log without platform") << "get_log" << R"({"content":"c"})" << "";
    // The value received is replaced by a fixed text when the response is written, so "marker"
    // must not appear in the result. The absent mfaId and mfaTypes become null and an empty list.
    QTest::newRow("login token redacted") << "do_platform_user_login" << R"({"value":"marker"})"
                                          << R"({"value":"token_is_redacted_when_sent_to_app","mfaId":null,"mfaTypes":[]})";
    QTest::newRow("second factor asked") << "do_platform_user_response_mfa" << R"({"mfaId":"m","mfaTypes":["totp"]})"
                                         << R"({"value":null,"mfaId":"m","mfaTypes":["totp"]})";
    QTest::newRow("platform latest version") << "get_platform_latest_version" << R"({"version":"3.1.4"})"
                                             << R"({"version":"3.1.4"})";
    QTest::newRow("poll not yet") << "do_platform_user_sso_get_token" << "{}" << "{}";
    QTest::newRow("sdk config") << "get_sdk_config" << R"({"logLevel":"Trace","sdkNodePort":null})"
                                << R"({"logLevel":"Trace","sdkNodePort":null})";
    // Ignoring the body's content does not extend to its kind: even a stop response must be an
    // object.
    QTest::newRow("data not an object") << "do_route_stop" << "[]" << "";
}

// Runs one row. An empty expected text means that parsing must throw JsonTypeError; otherwise the
// response is serialized and compared as text, so key order and the presence of nulls count too.
void TestRPCProcedures::responsesAreReadByProcedure() {
    QFETCH(QString, procedure);
    QFETCH(QString, data);
    QFETCH(QString, written);
    const auto name = rpcProcedureNameFromWire(procedure.toStdString());
    // The lookup gives an optional; a mistyped procedure in the table stops here, before it is
    // dereferenced.
    QVERIFY(name);
    const Json body = Json::parse(data.toStdString());
    if (written.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, parseRPCResponse(*name, body));
        return;
    }
    const auto response = parseRPCResponse(*name, body);
    QCOMPARE(QString::fromStdString(response->toJson().dump()), written);
}

// A response is read on the link's reader thread and moved to its caller on
// the UI thread: a move must hand over the buffers, not copy megabytes.
void TestRPCProcedures::movingAResponseKeepsItsBuffers() {
    Json body = Json::object();
    // 1 << 20 is 1,048,576 characters, far beyond what a std::string keeps inside itself. A short
    // text could be stored in the object and would change its address even in a correct move.
    body["content"] = std::string(1 << 20, 'l');
    body["platform"] = "linux";
    std::unique_ptr<IProcedureResponse> read = parseRPCResponse(RPCProcedureName::get_log, body);
    // The parser returns the base interface; the concrete type is needed to reach its fields and
    // its move constructor.
    auto* typed = dynamic_cast<PGetLogResponse*>(read.get());
    QVERIFY(typed);
    // The text is held twice, in the raw JSON and as a QString in log. Both addresses are noted
    // before the move, since afterwards the source no longer has to hold them.
    const char* data = typed->data["content"].get_ref<const std::string&>().data();
    const QChar* content = typed->log.content.constData();
    // Were the type to lose its move constructor, std::move would still compile and quietly copy.
    // Only the address comparisons below would notice.
    const PGetLogResponse moved(std::move(*typed));
    QCOMPARE(moved.data["content"].get_ref<const std::string&>().data(), data);
    QCOMPARE(moved.log.content.constData(), content);
}

// The error that names a malformed service access carries the service's own
// identifier into the log: quoted, escaped and cut.
void TestRPCProcedures::malformedAccessIsNamedSafely() {
    // The line feed would start a new line that looks like a log entry of its own, and the 100,000
    // letters make the length limit visible.
    const std::string id = "a\n[E]  forged" + std::string(100000, 'x');
    const Json body = {{"list", Json::array({{{"_id", id}, {"status", 5}}})}};
    try {
        parseRPCResponse(RPCProcedureName::get_user_services_accesses, body);
        QFAIL("no error");
    } catch (const JsonTypeError& e) {
        const std::string text = e.what();
        // The line feed has to appear as the two characters backslash and n, inside the quotes. "1
        // of 1" is the position in the list, counted from one.
        QVERIFY2(text.find("service access 1 of 1 (_id \"a\\n[E]  forged") != std::string::npos, text.c_str());
        QVERIFY2(text.find('\n') == std::string::npos, "a line feed reached the message");
        QVERIFY2(text.size() < 300, "the identifier was not cut");
    }
}

// The mode alone does not make a start request valid: privacy lacks its route constraint here, and
// tunnel has a constraint but no service. Writing either must raise GeneralError instead of
// producing incomplete JSON.
void TestRPCProcedures::startRequestNeedsItsPayload() {
    PStartRouteRequest privacyWithoutConstraint;
    privacyWithoutConstraint.mode = QuarnelMode::privacy;
    PStartRouteRequest tunnelWithoutService;
    tunnelWithoutService.mode = QuarnelMode::tunnel;
    tunnelWithoutService.routeConstraint = QuarnelRouteConstraint{};
    for (const auto* request : {&privacyWithoutConstraint, &tunnelWithoutService}) {
        try {
            request->toJson();
            QFAIL("no error");
        } catch (const GeneralError& e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid state"));
        }
    }
    // The counterpart: a default constraint is payload enough, and the request made by the factory
    // carries its mode.
    QCOMPARE(QString::fromStdString(PStartRouteRequest::privacy({}).toJson()["mode"].get<std::string>()), QStringLiteral("privacy"));
}

void TestRPCProcedures::procedureNamesAreTheWireNames() {
    QCOMPARE(QString::fromLatin1(toWire(RPCProcedureName::get_service_info)), QStringLiteral("get_service_info"));
    QCOMPARE(QString::fromLatin1(toWire(RPCProcedureName::do_platform_user_signup)), QStringLiteral("do_platform_user_signup"));
    // Turns each number into a name, writes it and reads it back. This relies on the enumerators
    // being contiguous from 0 with do_platform_user_signup last; a procedure added after it would
    // need a new upper bound.
    for (int i = 0; i <= int(RPCProcedureName::do_platform_user_signup); ++i)
        QCOMPARE(rpcProcedureNameFromWire(toWire(RPCProcedureName(i))), std::optional(RPCProcedureName(i)));
    // The lookup is case-sensitive, and an unknown name gives an empty optional, not an exception.
    QVERIFY(!rpcProcedureNameFromWire("GET_ROUTE"));
    QCOMPARE(PUserResponseMFARequest("m", "1").name(), RPCProcedureName::do_platform_user_response_mfa);
}

QUARNEL_TEST_GUILESS_MAIN(TestRPCProcedures)
#include "moc_test_rpc_procedures.cpp"
