/*
 * Runs the two protocol channels against a scripted peer over a real transport, and checks the
 * wire text, the reading of answers and the failure paths. A call goes out through the method
 * channel, the peer reads it as one line of JSON, and a reply carrying the same reqId completes
 * the waiting task. Event lines come out of the event channel's broadcast stream instead. Most
 * tests must start the link before they call anything, and wait with the QTRY macros because
 * replies arrive through the event loop.
 */
#include "errors/general_error.h"
#include "errors/json_type_error.h"
#include "protocol/channel_desktop.h"
#include "protocol/response_reader.h"
#include "protocol/rpc_common.h"
#include "runtime/rpc_transport_windows.h"
#include "support/await_task.h"
#include "support/test_main.h"
#include "support/test_peer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quarnel;
using nlohmann::ordered_json;
using quarnel::test::awaitTask;
using quarnel::test::LogCapture;
using quarnel::test::TestPeer;

// QSignalSpy keeps signal arguments as QVariant, so the JSON value carried by
// RPCEventStream::received needs a metatype. The macro has to stand at global scope, outside the
// namespaces below.
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// Both channels on a running transport to a scripted peer.
struct Channels {
    // Member order matters here: base is built from dir, peer and transport from the same base,
    // and both channels hold on to transport. Destruction runs in reverse, so the channels go
    // before the transport and the directory goes last.
    QTemporaryDir dir{quarnel::test::scratchRoot() + "/chan-XXXXXX"};
    std::string base = (dir.path() + "/quarneld").toStdString();
    TestPeer peer{base};
    RPCTransportWindows transport{base};
    MethodChannelDesktop method{transport};
    EventChannelDesktop events{transport};

    // The client connects first and the peer accepts afterwards. The result is false when the peer
    // got no client, so callers wrap it in QVERIFY before they send anything.
    bool start() {
        awaitTask(transport.start());
        return peer.acceptClient();
    }

    // The next request the peer received, parsed.
    ordered_json nextRequest() {
        // When no line could be read the result is a JSON null, not an exception, so a caller can
        // detect it with is_object().
        const auto line = peer.readLine();
        return line ? ordered_json::parse(line->toStdString()) : ordered_json();
    }

    // rest is raw JSON text pasted in after the type, for example "data":{} with no outer braces.
    // Neither argument is escaped. The type is fixed to procedure, so tests send events with
    // peer.sendLine instead.
    void respond(const std::string& reqId, const std::string& rest) {
        peer.sendLine(QString::fromStdString("{\"reqId\":\"" + reqId + "\",\"type\":\"procedure\"," + rest + "}"));
    }
};

// Builds the argument map for invokeMethod, which takes the request data as JSON text under the
// json_data key. The text is not checked here, which lets a test pass broken JSON on purpose.
std::map<std::string, std::string> body(const std::string& json) { return {{"json_data", json}}; }

// Keeps the result of a running task (or its failure) for later checks.
template <typename T>
struct Outcome {
    // Stays empty when the call failed, so check linkClosed or done before dereferencing it.
    std::optional<T> value;
    bool linkClosed = false;
    // Set last on both the success and the link-closed path, so once it is true the other two
    // fields are final.
    bool done = false;
};

// Takes the task by value so that it lives in the coroutine frame, but keeps out by reference: the
// Outcome must stay at the same address until done is set. Only RPCLinkClosedError is turned into
// a flag. Any other exception stays in the returned task and leaves done false, so a waiting QTRY
// check times out.
template <typename T>
QCoro::Task<void> track(QCoro::Task<T> task, Outcome<T>& out) {
    try {
        out.value = co_await std::move(task);
    } catch (const RPCLinkClosedError&) {
        out.linkClosed = true;
    }
    out.done = true;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need a link build their own, so no pending call carries over
// from one to the next.
class TestChannels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestWireFormIsCompactOrderedAndUnescaped() {
        const auto a = RPCRequestWrapper::make("get_route", ordered_json{{"routeId", 3}, {"name", "Z\u00fcrich \u00e9"}});
        const auto b = RPCRequestWrapper::make("get_route", ordered_json::object());
        // Version 4 form: the third group starts with 4 and the fourth with 8, 9, a or b, all in
        // lower-case hex.
        const QRegularExpression uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY(uuid4.match(QString::fromStdString(a.reqId)).hasMatch());
        QVERIFY(a.reqId != b.reqId);
        QCOMPARE(a.serialize(), "{\"reqId\":\"" + a.reqId +
                                    "\",\"type\":\"procedure\",\"procedure\":\"get_route\",\"data\":{\"routeId\":3,\"name\":\"Z\u00fcrich \u00e9\"}}");
        QCOMPARE(b.serialize(), "{\"reqId\":\"" + b.reqId + "\",\"type\":\"procedure\",\"procedure\":\"get_route\",\"data\":{}}");
    }

    void responseReading_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("result");  // resultText() when valid
        QTest::newRow("success") << R"({"reqId":"r","type":"procedure","data":{"a":1}})" << true << R"({"data":{"a":1}})";
        QTest::newRow("null errorClass is success") << R"({"reqId":"r","type":"procedure","data":{"a":1},"errorClass":null})"
                                                    << true << R"({"data":{"a":1}})";
        // The input has errorClass first, yet the expected text starts with data, so the output
        // order is fixed and does not follow the line received.
        QTest::newRow("sdk error keeps data first") << R"({"errorClass":"sdk","reqId":"r","type":"procedure","data":{"code":1031}})"
                                                    << true << R"({"data":{"code":1031},"errorClass":"sdk"})";
        // The raw string holds a JSON escape, while the expected text holds the letter itself: the
        // value is decoded on reading and written back unescaped.
        QTest::newRow("other members ignored") << R"({"reqId":"r","type":"event","data":[1.5,"\u00e9"],"extra":true})" << true
                                               << "{\"data\":[1.5,\"\u00e9\"]}";
        QTest::newRow("missing data is null") << R"({"reqId":"r","type":"procedure"})" << true << R"({"data":null})";
        QTest::newRow("not json") << "{\"reqId\":" << false << "";
        QTest::newRow("not an object") << R"(["reqId"])" << false << "";
        QTest::newRow("no reqId") << R"({"type":"procedure","data":{}})" << false << "";
        QTest::newRow("numeric reqId") << R"({"reqId":7,"type":"procedure","data":{}})" << false << "";
        QTest::newRow("unknown type") << R"({"reqId":"r","type":"notice","data":{}})" << false << "";
        QTest::newRow("missing type") << R"({"reqId":"r","data":{}})" << false << "";
        QTest::newRow("unknown errorClass") << R"({"reqId":"r","type":"procedure","data":{},"errorClass":"fatal"})" << false << "";
        QTest::newRow("errorClass not a string") << R"({"reqId":"r","type":"procedure","data":{},"errorClass":1})" << false << "";
        // A low surrogate with no high one before it has no valid UTF-8 form. It is joined on as a
        // QChar because a source literal cannot carry it.
        QTest::newRow("lone surrogate") << QStringLiteral(R"({"reqId":"r","type":"event","data":")") + QChar(0xDC00) + "\"}"
                                        << false << "";
    }
    // As the transport's reader thread reads a line: the envelope, or a refusal.
    void responseReading() {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(QString, result);
        const ReceivedEnvelope read = readReceivedLine(line);
        // Exactly one of response and refusal is filled: a valid line has a response and an empty
        // refusal, a bad line the reverse. The return below keeps the later checks from
        // dereferencing a null response.
        QCOMPARE(read.response != nullptr, valid);
        QCOMPARE(read.refusal.empty(), valid);
        if (!valid) return;
        QCOMPARE(QString::fromStdString(read.response->resultText()), result);
        // The size counts UTF-8 bytes of the whole line, including members that were ignored. The
        // "missing data is null" row gives 32.
        QCOMPARE(read.response->lineBytes, size_t(line.toUtf8().size()));
    }

    void responsesInReverseOrderCompleteTheirOwnCalls() {
        Channels c;
        QVERIFY(c.start());
        Outcome<std::string> first, second;
        auto t1 = track(c.method.invokeMethod("get_route", body(R"({"routeId":1})")), first);
        auto t2 = track(c.method.invokeMethod("get_log", body("{}")), second);
        // Requests are read in the order the calls were made, so r1 belongs to first and r2 to
        // second. The procedure checks below confirm this before the replies are swapped.
        const ordered_json r1 = c.nextRequest();
        const ordered_json r2 = c.nextRequest();
        QCOMPARE(r1["procedure"].get<std::string>(), "get_route");
        QCOMPARE(r1["data"].dump(), R"({"routeId":1})");
        QCOMPARE(r2["procedure"].get<std::string>(), "get_log");
        QCOMPARE(c.method.pendingCount(), size_t(2));
        c.respond(r2["reqId"], R"("data":{"log":"two"})");
        // An answer with an errorClass still completes the call normally. The caller gets the
        // error in the result text, and no exception is thrown.
        c.respond(r1["reqId"], R"("data":{"message":"no"},"errorClass":"platform")");
        QTRY_VERIFY(first.done && second.done);
        QCOMPARE(*first.value, R"({"data":{"message":"no"},"errorClass":"platform"})");
        QCOMPARE(*second.value, R"({"data":{"log":"two"}})");
        QCOMPARE(c.method.pendingCount(), size_t(0));
    }

    // Many calls in flight, answered by the peer in its own order (pairs swapped).
    void manyCallsInFlightEachGetTheirOwnAnswer() {
        Channels c;
        QVERIFY(c.start());
        QString held;
        // Replies leave in pairs, the newer one first. Request 0 is held and sends nothing;
        // request 1 returns its own reply followed by the held one, and the exchange empties held
        // for the next pair. Each reply echoes the request's data, so a mixed-up answer would show
        // a wrong routeId.
        c.peer.startResponder([&held](const QString& request) -> std::vector<QString> {
            const auto req = ordered_json::parse(request.toStdString());
            const QString reply = QString::fromStdString(R"({"reqId":")" + req["reqId"].get<std::string>() +
                                                         R"(","type":"procedure","data":)" + req["data"].dump() + "}");
            if (held.isEmpty()) {
                held = reply;
                return {};
            }
            return {reply, std::exchange(held, QString())};
        });
        // Must be even, since the responder releases a held reply only when another request
        // arrives. With 41 calls the last would never be answered and the wait below would fail.
        constexpr int kCalls = 40;
        // Sized up front because track keeps a reference to each element; growing the vector later
        // would move them and leave those references dangling.
        std::vector<Outcome<ReceivedEnvelope>> outcomes(kCalls);
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < kCalls; ++i)
            tasks.push_back(track(c.method.invoke("get_route", ordered_json{{"routeId", i}}), outcomes[i]));
        QTRY_VERIFY(std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.done; }));
        for (int i = 0; i < kCalls; ++i) QCOMPARE(outcomes[i].value->response->data["routeId"].get<int>(), i);
    }

    // A success answer to a call arrives read as its procedure's response
    // (on the reader thread); an error answer, or a call to a name that is
    // no procedure, arrives as the envelope only.
    void answersArriveReadAsTheirProcedure_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("answer");  // the members after reqId and type
        QTest::addColumn<QString>("result");  // the typed response written back, "JsonTypeError", or none
        // Members absent from the answer come back as explicit nulls: only id and status are sent,
        // and the other six are filled in when the typed response is written out.
        QTest::newRow("route") << "get_route" << R"("data":{"route":{"id":9,"status":"ROUTE_ACTIVE"}})"
                               << R"({"route":{"id":9,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":null,"status":"ROUTE_ACTIVE","service":null}})";
        QTest::newRow("log") << "get_log" << R"("data":{"content":"a\nb","platform":"linux"})"
                             << R"({"content":"a\nb","platform":"linux"})";
        // The id is a string where a number is expected, so the envelope itself is valid and only
        // the typed reading fails.
        QTest::newRow("malformed body") << "get_route" << R"("data":{"route":{"id":"9"}})" << "JsonTypeError";
        QTest::newRow("body not an object") << "get_log" << R"("data":[])" << "JsonTypeError";
        QTest::newRow("error answer") << "get_route" << R"("data":{"code":1031},"errorClass":"sdk")" << "";
        QTest::newRow("no such procedure") << "get_weather" << R"("data":{})" << "";
    }
    void answersArriveReadAsTheirProcedure() {
        QFETCH(QString, method);
        QFETCH(QString, answer);
        QFETCH(QString, result);
        Channels c;
        QVERIFY(c.start());
        Outcome<ReceivedEnvelope> call;
        auto t = track(c.method.invoke(method.toStdString(), ordered_json::object()), call);
        c.respond(c.nextRequest()["reqId"], answer.toStdString());
        QTRY_VERIFY(call.done);
        QVERIFY(call.value->response);
        // An empty expectation means no typed result at all, as for error answers and unknown
        // procedures. Otherwise the result object exists and holds either a response or an error,
        // never both in these rows.
        QCOMPARE(call.value->result != nullptr, !result.isEmpty());
        if (result.isEmpty()) return;
        if (result == "JsonTypeError") {
            QVERIFY(!call.value->result->response);
            // The reading failure is stored as an exception pointer and does not fail the call, so
            // it has to be rethrown to check its type.
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, std::rethrow_exception(call.value->result->error));
            return;
        }
        QVERIFY(!call.value->result->error);
        QCOMPARE(QString::fromStdString(dumpCompact(call.value->result->response->toJson())), result);
    }

    void unknownAndRepeatedReqIdsAreLoggedAndIgnored() {
        Channels c;
        QVERIFY(c.start());
        LogCapture log;
        Outcome<ReceivedEnvelope> call;
        auto t = track(c.method.invoke("get_service_info", ordered_json::object()), call);
        const std::string id = c.nextRequest()["reqId"];
        c.respond("no-such-call", R"("data":{})");
        c.respond(id, R"("data":{"n":1})");
        // The first answer has used up the pending entry, so this repeat finds nothing to complete
        // and is logged like an unknown reqId. The call keeps n = 1.
        c.respond(id, R"("data":{"n":2})");
        // This message comes from the last line sent. Lines arrive in order, so once it shows up
        // the earlier no-such-call line has been handled too, and the next check needs no waiting.
        QTRY_COMPARE(log.count("[E]  MethodChannelDesktop: Cannot find completer for reqId " + QString::fromStdString(id) + ", ignoring"), 1);
        QCOMPARE(log.count("[E]  MethodChannelDesktop: Cannot find completer for reqId no-such-call, ignoring"), 1);
        QTRY_VERIFY(call.done);
        QCOMPARE(call.value->response->data["n"].get<int>(), 1);
    }

    void eventsReachEveryListenerAndNotTheProcedureSide() {
        Channels c;
        QVERIFY(c.start());
        RPCEventStream* stream = c.events.receiveBroadcastStream();
        QStringList a, b;
        // Passing this as the context makes both lambdas run in the test's thread, so the lists
        // need no locking.
        connect(stream, &RPCEventStream::received, this, [&](const ordered_json& e) { a << QString::fromStdString(e.dump()); });
        connect(stream, &RPCEventStream::received, this, [&](const ordered_json& e) { b << QString::fromStdString(e.dump()); });
        LogCapture log;
        c.peer.sendLine(R"({"reqId":"","type":"event","data":{"type":"UserRouteStatus","routeId":4,"status":"ROUTE_ACTIVE"}})");
        const QStringList expected{R"({"type":"UserRouteStatus","routeId":4,"status":"ROUTE_ACTIVE"})"};
        QTRY_COMPARE(a, expected);
        QCOMPARE(b, expected);
        // A procedure response is not an event, and an event does not hit the pending table.
        c.respond("x", R"("data":{})");
        // The reply for x also marks the end of the wait: it was sent after the event, so the
        // event has been dealt with by then. The event has an empty reqId, so a lookup for it
        // would have logged "reqId ," with nothing before the comma, which the last check rules
        // out.
        QTRY_COMPARE(log.count("Cannot find completer for reqId x"), 1);
        QCOMPARE(a, expected);
        QCOMPARE(log.count("Cannot find completer for reqId ,"), 0);
    }

    // Each channel drops a bad line on its own and the link keeps working.
    void malformedLinesAreDroppedByBothChannels_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("garbage") << "}}not json at all";
        QTest::newRow("no reqId") << R"({"type":"event","data":{}})";
        QTest::newRow("numeric reqId") << R"({"reqId":5,"type":"event","data":{}})";
        QTest::newRow("unknown errorClass") << R"({"reqId":"a","type":"procedure","data":{},"errorClass":"x"})";
    }
    void malformedLinesAreDroppedByBothChannels() {
        QFETCH(QString, line);
        Channels c;
        QVERIFY(c.start());
        QSignalSpy events(c.events.receiveBroadcastStream(), &RPCEventStream::received);
        LogCapture log;
        c.peer.sendLine(line);
        // A good event after the bad line shows that the link survived, and its arrival tells the
        // test when to count the log. A count of exactly one per channel shows that both saw the
        // bad line and neither reported it twice.
        c.peer.sendLine(R"({"reqId":"","type":"event","data":1})");
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(log.count("[E]  MethodChannelDesktop: dropping a malformed line"), 1);
        QCOMPARE(log.count("[E]  EventChannelDesktop: dropping a malformed line"), 1);
    }

    void linkLossFailsWaitingCallsAndEndsTheEventStream() {
        Channels c;
        QVERIFY(c.start());
        RPCEventStream* stream = c.events.receiveBroadcastStream();
        QSignalSpy done(stream, &RPCEventStream::done);
        Outcome<std::string> a, b;
        auto t1 = track(c.method.invokeMethod("get_all_routes", body("{}")), a);
        auto t2 = track(c.method.invokeMethod("get_log", body("{}")), b);
        // Makes sure a request has reached the peer before it hangs up, so the loss hits calls
        // already under way.
        QVERIFY(c.nextRequest().is_object());
        c.peer.hangUp();
        QTRY_VERIFY(a.done && b.done);
        QVERIFY(a.linkClosed && b.linkClosed);
        QCOMPARE(done.size(), 1);
        QVERIFY(stream->isDone());
        QCOMPARE(c.method.pendingCount(), size_t(0));
        // A call after the loss fails at once instead of waiting.
        QVERIFY_THROWS_EXCEPTION(RPCLinkClosedError, awaitTask(c.method.invokeMethod("get_log", body("{}"))));
    }

    void destroyingTheChannelFailsWaitingCalls() {
        // Built by hand instead of with Channels, because the method channel has to be destroyed
        // while the transport is still running.
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/chan-XXXXXX");
        const std::string base = (dir.path() + "/quarneld").toStdString();
        TestPeer peer(base);
        RPCTransportWindows transport(base);
        auto method = std::make_unique<MethodChannelDesktop>(transport);
        awaitTask(transport.start());
        QVERIFY(peer.acceptClient());
        Outcome<std::string> call;
        auto t = track(method->invokeMethod("get_log", body("{}")), call);
        // Destroying the channel must finish the waiting call with RPCLinkClosedError; otherwise
        // its coroutine would stay suspended and done would never be set.
        method.reset();
        QTRY_VERIFY(call.done);
        QVERIFY(call.linkClosed);
        // The transport no longer calls into the destroyed channel.
        peer.sendLine(R"({"reqId":"z","type":"procedure","data":{}})");
        // Runs the event loop long enough for the line to arrive. There is nothing to compare: a
        // call into the destroyed channel would show up as a crash.
        QTest::qWait(50);
    }

    void badJsonDataIsTheCallersError() {
        Channels c;
        QVERIFY(c.start());
        // An open brace alone is not valid JSON, so the parser's own exception reaches the caller.
        // A map without json_data gives std::invalid_argument instead. Neither may leave an entry
        // in the pending table, since no reply would ever clear it.
        QVERIFY_THROWS_EXCEPTION(ordered_json::parse_error, awaitTask(c.method.invokeMethod("get_log", body("{"))));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(c.method.invokeMethod("get_log", {})));
        QCOMPARE(c.method.pendingCount(), size_t(0));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the full class definition.
QUARNEL_TEST_GUILESS_MAIN(TestChannels)
#include "test_channels.moc"
