// The simulator on the raw wire: sockets, line framing, one answer per
// request, output pieces, start-up and exit, scenarios and --help.

#include "sim_process.h"
#include "support/test_main.h"
#include "support/test_peer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QTest>
#include <QUuid>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using quarnel::test::SimProcess;
using Json = nlohmann::ordered_json;

namespace {

// A bare client: UTF-16LE lines on "_rx", reads "_tx" and counts the reads.
class RawClient {
public:
    // connectToServer only starts a connection, so each half is then waited for in turn, up to
    // 2000 ms apiece. True means both sockets are connected; it does not say the service has
    // accepted the pair as its client.
    bool connectTo(const QString& base) {
        tx.connectToServer(base + "_tx");
        rx.connectToServer(base + "_rx");
        return tx.waitForConnected(2000) && rx.waitForConnected(2000);
    }
    // Adds no line ending, so a caller can put several lines, or a broken one, into a single
    // write. The encoder writes no byte order mark, which would otherwise become part of the first
    // line. The flush hands the bytes to the system now, without needing an event loop.
    void sendText(const QString& text) {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        rx.write(enc.encode(text));
        rx.flush();
    }
    // Sends one request under a fresh id and returns at once. The id is what answerTo needs to
    // recognise the answer.
    QString request(const QString& procedure, const Json& data = Json::object()) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json msg{{"reqId", id.toStdString()}, {"type", "procedure"}, {"procedure", procedure.toStdString()},
                 {"data", data}};
        sendText(QString::fromStdString(msg.dump()) + "\r\n");
        return id;
    }
    // The next line, or nothing when the link ended or time ran out.
    std::optional<Json> next(int timeoutMs = 3000) {
        // The time limit covers the whole call, not each wait. Waits are cut into 50 ms slices, so
        // the call can overrun by about one slice.
        QElapsedTimer t;
        t.start();
        for (;;) {
            // The buffer is searched before the link is looked at, so lines that arrived before a
            // hang-up are still handed out. With "A\r\nB\r\nC" buffered, this call returns A, the
            // next returns B, and C stays until its own CR LF arrives.
            const qsizetype crlf = text.indexOf("\r\n");
            if (crlf >= 0) {
                const QString line = text.left(crlf);
                text.remove(0, crlf + 2);
                return Json::parse(line.toStdString());
            }
            // A closed link ends the wait only when the socket has no unread bytes left, because
            // the last answer may still be in its buffer.
            if (t.elapsed() > timeoutMs || (tx.state() != QLocalSocket::ConnectedState && !tx.bytesAvailable()))
                return std::nullopt;
            // bytesAvailable has to come first: waitForReadyRead waits for new data and would not
            // report bytes that are already buffered.
            if (tx.bytesAvailable() || tx.waitForReadyRead(50)) {
                const QByteArray bytes = tx.readAll();
                if (bytes.isEmpty()) continue;
                ++reads;
                // A UTF-16 code unit takes two bytes, so an odd read ends in the middle of one: 7
                // bytes are three units and a half. The decoder keeps the spare byte and joins it
                // to the next read.
                oddCut = oddCut || (bytes.size() % 2 != 0);
                text += decoder.decode(bytes);
            }
        }
    }
    // The next answer to `id` (events in between are skipped).
    std::optional<Json> answerTo(const QString& id) {
        // The first procedure line must carry this id. Another id gives nothing at once instead of
        // being skipped, so a missing, doubled or reordered answer makes the test fail. Each line
        // gets its own 3000 ms, so events in between extend the total wait.
        while (auto line = next())
            if ((*line)["type"] == "procedure") {
                if ((*line)["reqId"] != id.toStdString()) return std::nullopt;
                return line;
            }
        return std::nullopt;
    }
    // Waiting for data is what lets the socket notice the close without an event loop. Nothing is
    // read here, so bytes that arrive meanwhile remain for next(). Only the tx half is watched.
    bool hungUp(int timeoutMs = 3000) {
        QElapsedTimer t;
        t.start();
        while (tx.state() == QLocalSocket::ConnectedState && t.elapsed() < timeoutMs) tx.waitForReadyRead(50);
        return tx.state() != QLocalSocket::ConnectedState;
    }

    // The names follow the service's view: the client reads from tx and writes to rx.
    QLocalSocket tx, rx;
    // Must live as long as the connection, since it carries half a code unit from one read to the
    // next. A new decoder per read would garble everything after an odd cut.
    QStringDecoder decoder{QStringDecoder::Utf16LE};
    // Decoded text that next() has not yet returned as lines.
    QString text;
    // Counts non-empty reads, not lines; one read may hold several pieces the service wrote.
    int reads = 0;
    bool oddCut = false;
};

// A JSON value as text: strings without quotes, anything else as JSON.
QString text(const Json& j) {
    // dump() writes no spaces, and ordered_json keeps keys in the order received, so whole objects
    // can be compared with a literal string.
    return QString::fromStdString(j.is_string() ? j.get<std::string>() : j.dump());
}

}  // namespace

// The tests share no service: one that needs a running simulator starts its own, and the refusal
// tests run the program once and look at its exit code and error text.
class TestSimWire : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and skips the other tests if it fails, so a missing program gives
    // one clear message instead of a failure per test.
    void initTestCase() { QVERIFY2(!SimProcess::program().isEmpty(), "QUARNEL_SIM is not set"); }

    void helpDocumentsSwitchesCommandsAndScenario() {
        QString out;
        QCOMPARE(SimProcess::runOnce({"--help"}, &out, nullptr), 0);
        // Each word is looked up as a plain substring and also serves as the failure message, so
        // the report names the one that is missing from the help.
        for (const char* word :
             {"--rpc-path", "--scenario", "--dump-scenario", "--commit", "--no-commit", "--preboot-error",
              "--latest-version", "--signed-in", "--latency-ms", "--fail", "--drop-after", "--chunk-bytes",
              "--chunk-pause-ms", "--route-active-ms", "--route-stop-ms", "--reconnect-ms", "--lose-route-after",
              "--restart-ms", "--shuffle", "--quit-on-eof", "SIGUSR1", "answer <procedure> <json>",
              "error <procedure> <class> <code>", "event <json>", "lose-route", "READY", "\"accounts\"", "\"nodes\"",
              "\"serviceAccesses\"", "\"latestVersion\"", "\"sdkConfig\""})
            QVERIFY2(out.contains(QLatin1String(word)), word);
    }

    // inError is a piece of the error output, chosen so that a row passes only when the refusal
    // concerns the intended mistake.
    void badArgumentsAndScenariosAreRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("scenario");  // written to a file and passed with --scenario when set
        QTest::addColumn<QString>("inError");
        QTest::newRow("negative latency") << QStringList{"--latency-ms", "-5"} << QString() << "--latency-ms";
        QTest::newRow("sdk code not a number") << QStringList{"--fail", "get_log=sdk:boom"} << QString() << "integer";
        QTest::newRow("unknown class") << QStringList{"--fail", "get_log=weird:1"} << QString() << "class";
        // The latitude 48 is a valid JSON number but has no fraction, while the longitude 2.5
        // does; the latitude alone must cause the refusal.
        QTest::newRow("latitude in integer form")
            << QStringList{}
            << R"({"nodes":{"pu":[{"_id":"a","address":"1.2.3.4","masterCompatible":false,"status":{"active":true},"location":{"country":"X","lat":48,"lng":2.5}}]}})"
            << "fraction";
        // The code "12" has two digits; it is the field the error has to complain about.
        QTest::newRow("six-digit code") << QStringList{}
                                        << R"({"accounts":[{"email":"a@b","mfaCode":"12","user":{"_id":"1","name":"n","email":"a@b","plan":"Basalt","cancels":""}}]})"
                                        << "six digits";
        QTest::newRow("not JSON") << QStringList{} << "{nope" << "not a JSON object";
        QTest::newRow("unknown signed-in account") << QStringList{"--signed-in", "nobody@x"} << QString() << "nobody@x";
    }
    // Each row runs with a new folder, so a socket found there can only come from this run.
    void badArgumentsAndScenariosAreRefused() {
        QFETCH(QStringList, args);
        QFETCH(QString, scenario);
        QFETCH(QString, inError);
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/bad-XXXXXX");
        args << "--rpc-path" << dir.path() + "/q";
        QTemporaryFile file;
        if (!scenario.isEmpty()) {
            QVERIFY(file.open());
            file.write(scenario.toUtf8());
            // Closing writes the buffered text out before the simulator opens the file. The file
            // itself stays until the QTemporaryFile goes out of scope, after the run.
            file.close();
            args << "--scenario" << file.fileName();
        }
        QString err;
        QVERIFY(SimProcess::runOnce(args, nullptr, &err) != 0);
        QVERIFY2(err.contains(inError), qPrintable(err));
        // A refused start must fail before it creates its socket, so that no client finds a
        // service that is not there.
        QVERIFY(!QFileInfo::exists(dir.path() + "/q_tx"));
    }

    void customScenarioIsServed() {
        QTemporaryFile file;
        QVERIFY(file.open());
        // Only two keys are given, so this also shows that a scenario need not describe accounts
        // or nodes.
        file.write(R"({"latestVersion":"3.2.1","connectionSettings":{"autoReconnect":true,"killSwitch":false}})");
        file.close();
        SimProcess sim;
        QVERIFY(sim.start({"--scenario", file.fileName()}));
        RawClient c;
        QVERIFY(c.connectTo(sim.rpcPath()));
        QCOMPARE(text((*c.answerTo(c.request("get_latest_version")))["data"]["version"]), QStringLiteral("3.2.1"));
        // Comparing the whole object as text checks the key order and that no further key was
        // added, not just the two values.
        QCOMPARE(text((*c.answerTo(c.request("get_connection_settings")))["data"]),
                 QStringLiteral(R"({"autoReconnect":true,"killSwitch":false})"));
    }

    void dumpedScenarioKeepsCoordinatesInFloatingForm() {
        QString out;
        QCOMPARE(SimProcess::runOnce({"--dump-scenario"}, &out, nullptr), 0);
        const Json j = Json::parse(out.toStdString());
        int nodes = 0;
        for (const char* kind : {"pu", "master", "farnode"})
            for (const Json& n : j["nodes"][kind]) {
                // The parser yields a float only when the number was written with a point or an
                // exponent: 48.0 passes and 48 does not. Scenarios with integer coordinates are
                // refused at start-up, so a dump in that form could not be loaded again.
                QVERIFY(n["location"]["lat"].is_number_float());
                QVERIFY(n["location"]["lng"].is_number_float());
                ++nodes;
            }
        // Without a minimum the test would pass on empty node lists, as the loop body would never
        // run.
        QVERIFY(nodes >= 60);
    }

    void socketsArePrivateAndRemovedAtExit() {
        SimProcess sim;
        QVERIFY(sim.start());
        const QFileInfo folder(QFileInfo(sim.rpcPath()).absolutePath());
        // Only read and write rights of group and others are tested here; the folder the simulator
        // creates itself is held to a stricter check in the next test.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(QFileInfo::exists(sim.rpcPath() + "_tx"));
        QVERIFY(QFileInfo::exists(sim.rpcPath() + "_rx"));
        QVERIFY(sim.terminate());
        QVERIFY(!QFileInfo::exists(sim.rpcPath() + "_tx"));
        QVERIFY(!QFileInfo::exists(sim.rpcPath() + "_rx"));
    }

    void missingFolderIsCreatedPrivate() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/mk-XXXXXX");
        // The folder "fresh" does not exist yet; only its parent does.
        const QString base = dir.path() + "/fresh/quarneld";
        SimProcess sim;
        QVERIFY(sim.start({"--rpc-path", base}));
        // Qt reports the rights of the file's owner and of the current user as separate flags, so
        // both sets are masked out. Whatever remains would be a right for group or others,
        // including the right to enter the folder.
        QCOMPARE(QFileInfo(dir.path() + "/fresh").permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                 QFile::Permissions());
        RawClient c;
        QVERIFY(c.connectTo(base));
        QVERIFY(c.answerTo(c.request("get_service_info")));
    }

    void staleSocketsAreReplacedLiveOnesRefused() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/st-XXXXXX");
        const QString base = dir.path() + "/quarneld";
        // Socket files nobody listens on any more.
        for (const char* end : {"_tx", "_rx"}) {
            // bind() creates the socket file, and closing the descriptor does not remove it. As
            // listen() is never called, this leaves what a killed service would: a path that
            // exists but refuses connections.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Zeroing the structure also supplies the NUL after the path, which the memcpy below
            // does not copy. The path must therefore be shorter than sun_path.
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(base + end);
            std::memcpy(addr.sun_path, path.constData(), path.size());
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ::close(fd);
        }

        SimProcess first;
        QVERIFY(first.start({"--rpc-path", base}));
        SimProcess second;
        // The same path is now in use by a live service, so the second start has to fail rather
        // than replace the files.
        QVERIFY(!second.start({"--rpc-path", base}));
        QVERIFY2(second.standardError().contains("already listens"), qPrintable(second.standardError()));
        // Connecting after the failed start proves that the second instance did not remove or take
        // over the first one's sockets.
        RawClient c;
        QVERIFY(c.connectTo(base));
        QVERIFY(c.answerTo(c.request("get_service_info")));
    }

    // A half connection whose peer left before the service noticed (another
    // instance's start-up probe, say) does not pair with a newcomer's other
    // half: the newcomer gets its link. The service is held still while the
    // probe leaves and the newcomer's first half arrives, so that it meets
    // both at once.
    void goneHalfDoesNotPairWithANewcomer() {
        SimProcess sim;
        QVERIFY(sim.start());
        QLocalSocket probe;
        probe.connectToServer(sim.rpcPath() + "_tx");
        QVERIFY(probe.waitForConnected(2000));
        // The pause lets the service accept the probe before it is stopped; otherwise the probe
        // would still be waiting in the queue when it leaves.
        QTest::qWait(200);  // taken as the client's first half
        const auto pid = pid_t(sim.process().processId());
        // A stopped process cannot accept, but the system still completes connections to its
        // listening sockets. That is why the newcomer's waitForConnected can succeed while the
        // service stands still.
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        probe.abort();
        RawClient c;
        c.rx.connectToServer(sim.rpcPath() + "_rx");
        // The result is kept and checked only after SIGCONT. A QVERIFY that failed here would
        // return from the test and leave the service stopped.
        const bool rxConnected = c.rx.waitForConnected(2000);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(rxConnected);
        // Gives the resumed service time to handle both the departure and the new half before the
        // second half arrives.
        QTest::qWait(200);
        c.tx.connectToServer(sim.rpcPath() + "_tx");
        QVERIFY(c.tx.waitForConnected(2000));
        QVERIFY(c.answerTo(c.request("get_service_info")));
    }

    void foreignFileAtTheSocketPathIsLeftAlone() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/ff-XXXXXX");
        const QString base = dir.path() + "/quarneld";
        // The file sits at the "_rx" path only, so a check of "_tx" alone would not find it.
        QFile notes(base + "_rx");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("keep me");
        notes.close();
        QString err;
        QVERIFY(SimProcess::runOnce({"--rpc-path", base}, nullptr, &err) != 0);
        QVERIFY2(err.contains("not a socket"), qPrintable(err));
        // Reading the file back shows that the refusal neither deleted nor emptied it.
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("keep me"));
    }

    void tooLongSocketPathIsRefused() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/long-XXXXXX");
        // The 110 letters are enough on their own, whatever the folder's length: with "_tx" they
        // make 113 bytes, and Linux has room for 107 plus the NUL.
        const QString base = dir.path() + "/" + QString(110, u'q');
        QString err;
        QCOMPARE(SimProcess::runOnce({"--rpc-path", base}, nullptr, &err), 1);
        // The expected text is computed as the system would count it: UTF-8 bytes, not characters,
        // plus 3 for "_tx", against the size of sun_path less one byte for the NUL.
        const QString reason = QStringLiteral("quarneld-sim: socket path too long: %1_tx is %2 bytes, at most %3")
                                   .arg(base)
                                   .arg(base.toUtf8().size() + 3)
                                   .arg(sizeof(sockaddr_un::sun_path) - 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY(!QFileInfo::exists(base + "_tx"));
    }

    void everyRequestGetsOneAnswer() {
        SimProcess sim;
        QVERIFY(sim.start());
        RawClient c;
        QVERIFY(c.connectTo(sim.rpcPath()));
        // Three requests in one write, split by CR LF, LF and CR.
        QStringList ids;
        QString batch;
        // The ids are kept in sending order because answerTo accepts only the next answer; the
        // loop below therefore also checks that answers come in the order of the requests.
        for (const char* end : {"\r\n", "\n", "\r"}) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ids << id;
            batch += QStringLiteral(R"({"reqId":"%1","type":"procedure","procedure":"get_service_info","data":{}})").arg(id) + end;
        }
        c.sendText(batch);
        for (const QString& id : ids) {
            const auto a = c.answerTo(id);
            QVERIFY(a);
            QCOMPARE(text((*a)["type"]), QStringLiteral("procedure"));
            QVERIFY(!a->contains("errorClass"));
        }
        // Garbage and a request without reqId get no answer; the next one does.
        c.sendText("this is not json\r\n{\"type\":\"procedure\",\"procedure\":\"get_log\",\"data\":{}}\r\n\r\n");
        // If the garbage, the request without an id or the empty line had been answered, that
        // answer would come first and answerTo would return nothing for this id.
        const QString after = c.request("get_latest_version");
        QVERIFY(c.answerTo(after));

        // An unknown procedure still gets an answer, as an error that names it, so a client is not
        // left waiting.
        const auto unknown = c.answerTo(c.request("do_fly"));
        QVERIFY(unknown);
        QCOMPARE(text((*unknown)["errorClass"]), QStringLiteral("generic"));
        QVERIFY((*unknown)["data"]["error"].get<std::string>().find("do_fly") != std::string::npos);

        // A text where the route id belongs must also lead to an error answer, not to silence.
        const auto malformed = c.answerTo(c.request("get_route", Json{{"routeId", "three"}}));
        QCOMPARE(text((*malformed)["errorClass"]), QStringLiteral("generic"));
    }

    void proceduresTheClientNeverSendsAreAnsweredToo() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", "alice@quarnel.example"}));
        RawClient c;
        QVERIFY(c.connectTo(sim.rpcPath()));
        const Json countries = (*c.answerTo(c.request("get_nodes_country")))["data"]["list"];
        QVERIFY(countries.size() >= 20);
        QVERIFY(countries[0].is_string());
        const Json settings = (*c.answerTo(c.request("get_connection_settings")))["data"];
        QVERIFY(settings["autoReconnect"].is_boolean() && settings["killSwitch"].is_boolean());
        QVERIFY((*c.answerTo(c.request("get_platform_latest_version")))["data"]["version"].is_string());
        QVERIFY(!c.answerTo(c.request("do_platform_user_signup"))->contains("errorClass"));
        // Events carry a text reqId as well.
        QCOMPARE(sim.command(R"(event {"type":"Other"})"), QStringLiteral("OK event"));
        // Read with next() because answerTo would skip the event.
        const auto ev = c.next();
        QVERIFY(ev && (*ev)["type"] == "event" && (*ev)["reqId"].is_string());
    }

    void secondClientIsTurnedAway() {
        SimProcess sim;
        QVERIFY(sim.start());
        RawClient first;
        QVERIFY(first.connectTo(sim.rpcPath()));
        // Waiting for the link makes it certain which client is first; without it the two could
        // race for the place.
        QVERIFY(sim.waitFor("LINK UP"));
        RawClient second;
        // The result is ignored on purpose: the sockets may connect before the service turns the
        // client away. What counts is the hang-up.
        second.connectTo(sim.rpcPath());
        QVERIFY(second.hungUp());
        // Turning the second client away must not disturb the link of the first.
        QVERIFY(first.answerTo(first.request("get_service_info")));
    }

    void chunkedOutputSplitsCodeUnits() {
        SimProcess sim;
        // Pieces of 7 bytes end inside a code unit every other time. The pause keeps them apart on
        // the way: two pieces read together would be 14 bytes, an even number, and the cut would
        // go unseen.
        QVERIFY(sim.start({"--chunk-bytes", "7", "--chunk-pause-ms", "5"}));
        RawClient c;
        QVERIFY(c.connectTo(sim.rpcPath()));
        const auto a = c.answerTo(c.request("get_log"));
        QVERIFY(a);
        QVERIFY((*a)["data"]["content"].is_string());
        QVERIFY2(c.reads > 1, qPrintable(QString::number(c.reads)));
        QVERIFY(c.oddCut);
    }

    void dropAfterAnswersTheLastRequestFirst() {
        SimProcess sim;
        // The small pieces matter here: the answer to the second request takes many writes, and
        // the link may be dropped only after the last of them.
        QVERIFY(sim.start({"--drop-after", "2", "--chunk-bytes", "9"}));
        RawClient c;
        QVERIFY(c.connectTo(sim.rpcPath()));
        QVERIFY(c.answerTo(c.request("get_service_info")));
        QVERIFY(c.answerTo(c.request("get_log")));  // written in full, then the link goes
        QVERIFY(c.hungUp());
        QVERIFY(sim.waitFor("LINK DOWN"));
    }

    void clientLeavingKeepsTheServiceUp() {
        SimProcess sim;
        QVERIFY(sim.start());
        for (int round = 0; round < 3; ++round) {
            RawClient c;
            QVERIFY(c.connectTo(sim.rpcPath()));
            QVERIFY(c.answerTo(c.request("get_service_info")));
            c.rx.abort();
            c.tx.abort();
            // The next round connects only once the old link is reported down, since a client that
            // arrives while another is linked is turned away.
            QVERIFY(sim.waitFor("LINK DOWN"));
        }
    }

    void endOfInputStopsOnlyWhenAsked() {
        SimProcess sim;  // started with --quit-on-eof
        QVERIFY(sim.start());
        // Closing the pipe gives the simulator an end of input while the process is still running.
        sim.process().closeWriteChannel();
        QVERIFY(sim.waitFor("STOPPED"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.process().state(), QProcess::NotRunning, 5000);
        QCOMPARE(sim.process().exitCode(), 0);

        // Without the switch (as when started in the background) it serves on.
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/eof-XXXXXX");
        QProcess bg;
        // Reading from the null device gives an end of input at once, the same condition as above
        // but without the switch.
        bg.setStandardInputFile(QProcess::nullDevice());
        bg.start(SimProcess::program(), {"--quiet", "--rpc-path", dir.path() + "/q"});
        QVERIFY(bg.waitForReadyRead(5000));
        // The process is started directly, not through SimProcess, so the test itself has to wait
        // for READY before connecting. The line is printed even with --quiet.
        QVERIFY(bg.readLine().startsWith("READY"));
        RawClient c;
        QVERIFY(c.connectTo(dir.path() + "/q"));
        QVERIFY(c.answerTo(c.request("get_service_info")));
        bg.terminate();
        QVERIFY(bg.waitForFinished(5000));
        QCOMPARE(bg.exitCode(), 0);
    }

    void answersToAGoneClientAreNotSentToTheNext() {
        SimProcess sim;
        // The 300 ms delay leaves time for the client to go after its request was taken and before
        // the answer is due.
        QVERIFY(sim.start({"--latency-ms", "300"}));
        {
            RawClient gone;
            QVERIFY(gone.connectTo(sim.rpcPath()));
            gone.request("get_log");
            // Proves the request has reached the service. The client's sockets close at the end of
            // this block, with the answer still pending.
            QVERIFY(sim.waitFor("REQ get_log"));
        }
        QVERIFY(sim.waitFor("LINK DOWN"));
        RawClient next;
        QVERIFY(next.connectTo(sim.rpcPath()));
        const QString id = next.request("get_service_info");
        // Takes the very first line, whatever it is, so a leftover get_log answer would show up as
        // a wrong reqId.
        const auto a = next.next();
        QVERIFY(a);
        QCOMPARE(text((*a)["reqId"]), id);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestSimWire)
#include "test_sim_wire.moc"
