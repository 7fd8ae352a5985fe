// The simulator as the client meets it: driven through the real RPCClient on
// the real transport.

#include "client/rpc_client.h"
#include "config/config.h"
#include "errors/exceptions.h"
#include "runtime/rpc_transport.h"
#include "sim_process.h"
#include "support/await_task.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace quarnel;
using quarnel::test::awaitTask;
using quarnel::test::SimProcess;

namespace {

// The account most tests run as, either put in place with --signed-in or signed in with the
// password below. Checks on the signed-in user expect exactly this lower-case spelling.
const QString kAlice = QStringLiteral("alice@quarnel.example");
const QString kAlicePassword = QStringLiteral("Veiled-Demo-1");

// A client on the simulator's endpoints that records route events.
struct Client {
    // Declared before the spy because members are initialised in declaration order and the spy
    // takes the address of this object. Destruction runs in reverse, so the spy goes first.
    RPCClient rpc;
    // Grows over the client's whole life and is not cleared, so tests compare a route's full
    // history and not just its newest status.
    QStringList events;  // "<routeId> <status>"
    // Counts from construction on, so a link that drops before the test looks at the count is
    // still seen.
    QSignalSpy lost{&rpc, &RPCClient::linkLost};

    Client() {
        // Connected in the constructor, before start(), so a status sent right after the link
        // comes up is not missed. The lambda captures this, so a Client has to stay at the address
        // where it was built.
        QObject::connect(&rpc, &RPCClient::userRouteStatusEvent, &rpc, [this](const UserRouteEventArgs& a) {
            events << QStringLiteral("%1 %2").arg(a.routeId).arg(QString::fromLatin1(toWire(a.status)));
        });
    }
    // Turns a failed connection into false, which lets tests both require a link and require that
    // there is none, as the restart test does while the endpoints are closed. The reason goes to
    // the test output because the exception itself is dropped here.
    bool start() {
        try {
            awaitTask(rpc.start(getRPCTransportCurrentPlatform()));
            return true;
        } catch (const std::exception& e) {
            qWarning() << "start failed:" << e.what();
            return false;
        }
    }
    // Events of one route, statuses only.
    QStringList statusesOf(qint64 id) const {
        // Cuts each entry at its first space and compares the whole id as text. For id 7, "7
        // ROUTE_ACTIVE" yields "ROUTE_ACTIVE", while "77 RECONNECTING" is passed over. Arrival
        // order is kept, and an id without events gives an empty list.
        QStringList out;
        for (const QString& e : events)
            if (e.section(' ', 0, 0) == QString::number(id)) out << e.section(' ', 1);
        return out;
    }
};

// Runs a task that is expected to fail and hands back a copy of the exception, so the caller can
// check its code and message. E is named by the caller and T is deduced from the task. An
// exception of another type is not caught here and leaves the test function, so an error of the
// wrong class cannot pass for the right one.
template <typename E, typename T>
std::optional<E> failure(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const E& e) {
        return e;
    }
    // The task finished without throwing. Callers check for this with QVERIFY before they read the
    // error.
    return std::nullopt;
}

// A constraint with nothing set, which leaves the choice of every node to the simulator.
QuarnelRouteConstraint automatic() { return QuarnelRouteConstraint{}; }

}  // namespace

// Qt Test calls the private slots in declaration order, and a slot with a _data partner once for
// each row. Each test starts its own SimProcess, so sign-ins, routes and settings do not carry
// over. QVERIFY and QCOMPARE return from the slot on failure, which is why an optional is often
// checked on the line before it is dereferenced.
class TestSimClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure in initTestCase keeps Qt Test from running the test functions, so an unset
    // variable gives one clear message instead of a failure in each test.
    void initTestCase() { QVERIFY2(!SimProcess::program().isEmpty(), "QUARNEL_SIM is not set"); }

    // One session walks through the calls in an order that matters: defaults are read before they
    // are changed, and the sign-out comes last because the user and service requests need the
    // signed-in account.
    void answersEveryProcedure() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        QVERIFY(sim.waitFor("LINK UP"));

        const ServiceInfo info = awaitTask(c.rpc.getServiceInfo());
        // Without a --commit option the simulator reports the commit of this very build. The
        // reportedIdentity test covers the other cases.
        QCOMPARE(info.ciCommitSHA, QString::fromStdString(Config::CI_COMMIT_SHA()));
        QVERIFY(!info.preBootError);

        const auto pu = awaitTask(c.rpc.getListQnodes());
        const auto master = awaitTask(c.rpc.getListMaster());
        const auto far = awaitTask(c.rpc.getListFar());
        QSet<QString> countries;
        int inactive = 0;
        // Iterates over pointers, so the three lists are not copied. The counts below are taken
        // over all three together.
        for (const auto* list : {&pu, &master, &far})
            for (const QuarnelNode& n : *list) {
                countries << n.country;
                inactive += n.active ? 0 : 1;
                QVERIFY2(n.lat >= -90 && n.lat <= 90 && n.lng >= -180 && n.lng <= 180, qPrintable(n.toString()));
            }
        QVERIFY(pu.size() + master.size() + far.size() >= 60);
        QVERIFY(countries.size() >= 20);
        // At least one node has to be offline, or clients would not meet that case in the
        // scenario.
        QVERIFY(inactive > 0);
        for (const QuarnelNode& n : master) QVERIFY(n.masterCompatible);

        QVERIFY(awaitTask(c.rpc.getAllRoutes()).isEmpty());
        // An id that no route has is answered with an empty optional, not with an error.
        QVERIFY(!awaitTask(c.rpc.getRoute(42)));

        awaitTask(c.rpc.setConnectionSettings({true, true}));
        // Read before the first write, so this pins the defaults: level Info and no port. The
        // write after it is then checked by reading the pair back.
        const SDKConfig config = awaitTask(c.rpc.getSDKConfig());
        QCOMPARE(config.logLevel, SDKLogLevel::Info);
        QVERIFY(!config.sdkNodePort);
        awaitTask(c.rpc.setSDKConfig({SDKLogLevel::Debug, 4433}));
        QCOMPARE(awaitTask(c.rpc.getSDKConfig()), (SDKConfig{SDKLogLevel::Debug, 4433}));

        QCOMPARE(awaitTask(c.rpc.getLatestVersion()).version, QString::fromStdString(Config::version()));

        const QuarnelUser user = awaitTask(c.rpc.getCurrentUser());
        QCOMPARE(user.email, kAlice);
        QCOMPARE(user.getPlanDisplayName(), QStringLiteral("Cobalt-Team"));

        const auto accesses = awaitTask(c.rpc.getUserVeiledServices());
        QCOMPARE(accesses.size(), 3);
        QCOMPARE(accesses[0].localURI.toString(), QStringLiteral("http://10.42.0.10:8080"));
        QCOMPARE(accesses[1].localURI.toString(), QStringLiteral("https://git.northwind.internal:8443/explore"));
        // Other tests rely on this order: the tunnel test opens the second entry and expects the
        // third to refuse.
        QVERIFY(accesses[0].active && accesses[1].active && !accesses[2].active);

        // A second sign-in goes through the log too: the password must not.
        awaitTask(c.rpc.userSignin(kAlice, kAlicePassword));
        const ServiceLog log = awaitTask(c.rpc.getServiceLog());
        // The first two checks show that requests, the sign-in included, really reach the log.
        // Without them the password check would also pass on an empty log.
        QVERIFY(log.content.contains("request get_user_services_accesses"));
        QVERIFY(log.content.contains("do_platform_user_login"));
        QVERIFY(!log.content.contains(kAlicePassword));
        QVERIFY(!log.platform.isEmpty());

        awaitTask(c.rpc.userSignout());
        // With nobody signed in, asking for the user is an error and not an empty user.
        const auto noUser = failure<QuarnelAPIException>(c.rpc.getCurrentUser());
        QVERIFY(noUser);
        QCOMPARE(noUser->error(), QuarnelAPIError::ERR_AUTH_REQUIRED);
    }

    void passwordSignIn_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // A plain int, so the one column can hold either an error code or the marker -1. The test
        // takes any negative value as an expected success.
        QTest::addColumn<int>("error");  // -1: signed in
        QTest::newRow("password account") << kAlice << kAlicePassword << -1;
        // The address is matched without regard to case, and the test then expects the account's
        // own spelling back, not the one typed.
        QTest::newRow("email in other case") << QStringLiteral("Alice@Quarnel.example") << kAlicePassword << -1;
        QTest::newRow("wrong password") << kAlice << QStringLiteral("nope")
                                        << int(QuarnelAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT);
        // The same code as for a wrong password, so the answer does not tell whether the account
        // exists.
        QTest::newRow("unknown account") << QStringLiteral("nobody@quarnel.example") << kAlicePassword
                                         << int(QuarnelAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT);
        QTest::newRow("unverified") << QStringLiteral("erin@quarnel.example") << QStringLiteral("Veiled-Demo-5")
                                    << int(QuarnelAPIError::ERR_USER_NOT_VERIFIED);
        QTest::newRow("single sign-on only") << QStringLiteral("carol@northwind.example") << QString()
                                             << int(QuarnelAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT);
    }
    void passwordSignIn() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, error);
        SimProcess sim;
        QVERIFY(sim.start());
        Client c;
        QVERIFY(c.start());
        if (error < 0) {
            const auto r = awaitTask(c.rpc.userSignin(email, password));
            QVERIFY(r.value);
            QCOMPARE(awaitTask(c.rpc.getCurrentUser()).email, kAlice);
        } else {
            const auto e = failure<QuarnelAPIException>(c.rpc.userSignin(email, password));
            QVERIFY(e);
            QCOMPARE(int(e->error()), error);
            // A refused sign-in must not leave anyone signed in, so asking for the user still has
            // to fail.
            QVERIFY(failure<QuarnelAPIException>(c.rpc.getCurrentUser()));
        }
    }

    void secondFactor() {
        SimProcess sim;
        QVERIFY(sim.start());
        Client c;
        QVERIFY(c.start());
        const auto first = awaitTask(c.rpc.userSignin("bob@quarnel.example", "Veiled-Demo-2"));
        // The password was right, yet value is false: the sign-in is only half done. The id
        // returned with it has to accompany the code in the next step, and until that succeeds
        // there is no current user.
        QVERIFY(!first.value);
        QVERIFY(first.mfaId);
        QCOMPARE(first.mfaTypes, QStringList{"totp"});
        QVERIFY(failure<QuarnelAPIException>(c.rpc.getCurrentUser()));

        const auto wrong = failure<QuarnelAPIException>(c.rpc.userResponseMFA(*first.mfaId, "111111"));
        QVERIFY(wrong);
        QCOMPARE(wrong->error(), QuarnelAPIError::ERR_MFA_INVALID);
        // An id that was never handed out is reported as expired, whereas a wrong code for a live
        // id is reported as invalid. Neither failure uses up the real id, which is still accepted
        // below.
        const auto unknown = failure<QuarnelAPIException>(c.rpc.userResponseMFA("no-such-id", "246810"));
        QVERIFY(unknown);
        QCOMPARE(unknown->error(), QuarnelAPIError::ERR_MFA_EXPIRED);

        // A wrong code may be corrected.
        QVERIFY(awaitTask(c.rpc.userResponseMFA(*first.mfaId, "246810")).value);
        QCOMPARE(awaitTask(c.rpc.getCurrentUser()).email, QStringLiteral("bob@quarnel.example"));
        const ServiceLog log = awaitTask(c.rpc.getServiceLog());
        // Read after both codes were sent, so the log has had the chance to record the accepted
        // one as well as the rejected one.
        QVERIFY(!log.content.contains("246810"));
        QVERIFY(!log.content.contains("111111"));
    }

    void singleSignOn() {
        SimProcess sim;
        QVERIFY(sim.start());
        Client c;
        QVERIFY(c.start());
        // This account has a password but no single sign-on, so the request fails at once and no
        // session is opened.
        const auto notConfigured = failure<QuarnelAPIException>(c.rpc.userSSOLogin(kAlice));
        QVERIFY(notConfigured);
        QCOMPARE(notConfigured->error(), QuarnelAPIError::ERR_SSO_NOT_CONFIGURED);

        const SSOSession session = awaitTask(c.rpc.userSSOLogin("carol@northwind.example"));
        QVERIFY(session.redirectUri.startsWith("https://"));
        QVERIFY(!session.ssoSessionId.isEmpty());
        // The scenario completes on the third poll; until then, nothing.
        QVERIFY(!awaitTask(c.rpc.userSSOGetToken(session.ssoSessionId)).signin);
        QVERIFY(!awaitTask(c.rpc.userSSOGetToken(session.ssoSessionId)).signin);
        // An unfinished poll is a normal answer with no sign-in in it, not an error. The polls are
        // counted, so an extra one before this line would move the completion.
        const auto done = awaitTask(c.rpc.userSSOGetToken(session.ssoSessionId));
        QVERIFY(done.signin && done.signin->value);
        QCOMPARE(awaitTask(c.rpc.getCurrentUser()).email, QStringLiteral("carol@northwind.example"));
        // Completion uses the session up. A fourth poll with the same id is an error and does not
        // deliver the sign-in again.
        const auto spent = failure<QuarnelAPIException>(c.rpc.userSSOGetToken(session.ssoSessionId));
        QVERIFY(spent);
        QCOMPARE(spent->error(), QuarnelAPIError::ERR_SSO_SESSION_INVALID);
    }

    void privacyRouteGoesThroughStatuses() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        QuarnelRouteConstraint rc;
        rc.pr.country = QStringLiteral("Japan");
        const qint64 id = awaitTask(c.rpc.startPrivacyRoute(rc)).routeId;
        QVERIFY(id > 0);
        // Runs the event loop until the lists are equal or five seconds have passed. The whole
        // history is compared, so a repeated, missing or swapped status fails too.
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id), (QStringList{"PENDING_START", "ROUTE_ACTIVE"}), 5000);

        const auto route = awaitTask(c.rpc.getRoute(id));
        QVERIFY(route);
        QCOMPARE(route->status, UserRouteStatus::ROUTE_ACTIVE);
        // The two kinds of route differ here: a privacy route has an exit node in pr and no
        // service, while a tunnel has a service and no pr.
        QVERIFY(!route->service);
        // A set drops duplicates, so five entries mean that no node serves in two places of the
        // route.
        QSet<QString> addresses{*route->pu1, *route->pu2, *route->ps1, *route->ps2, *route->pr};
        QCOMPARE(addresses.size(), 5);
        // Starts as false, so an exit node that is missing from the far list fails the check just
        // like one in the wrong country.
        bool inJapan = false;
        for (const QuarnelNode& n : awaitTask(c.rpc.getListFar()))
            if (n.address == *route->pr) inJapan = n.country == QStringLiteral("Japan") && n.active;
        QVERIFY(inJapan);

        // Only one privacy route at a time.
        QVERIFY(failure<QuarnelSDKException>(c.rpc.startPrivacyRoute(automatic())));

        // The stop is reported in two steps that are appended to the history of the same id, so
        // the expected list begins with the two earlier statuses.
        awaitTask(c.rpc.stopAllRoutes());
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id),
                                  (QStringList{"PENDING_START", "ROUTE_ACTIVE", "PENDING_STOP", "ROUTE_INACTIVE"}), 5000);
        // An ended route is removed, not kept with an inactive status.
        QVERIFY(!awaitTask(c.rpc.getRoute(id)));
        QVERIFY(awaitTask(c.rpc.getAllRoutes()).isEmpty());
        // Stopping what is gone is harmless.
        awaitTask(c.rpc.stopRoute(id));
    }

    void stoppingWhileStartingEndsTheRoute() {
        SimProcess sim;
        // Two seconds before activation leave ample time for the stop request to arrive while the
        // route is still pending. ROUTE_ACTIVE must therefore be absent from the history.
        QVERIFY(sim.start({"--signed-in", kAlice, "--route-active-ms", "2000"}));
        Client c;
        QVERIFY(c.start());
        const qint64 id = awaitTask(c.rpc.startPrivacyRoute(automatic())).routeId;
        awaitTask(c.rpc.stopRoute(id));
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id), (QStringList{"PENDING_START", "PENDING_STOP", "ROUTE_INACTIVE"}),
                                  5000);
    }

    // An empty country or ip means that the row does not set that constraint. The last column is
    // text the error message must contain, so the user can see which wish could not be met.
    void constraintNoCandidateMeets_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("inMessage");
        QTest::newRow("country without nodes") << "Atlantis" << QString() << int(QuarnelAPIError::ERR_NOT_ENOUGH_NODES)
                                               << "Atlantis";
        QTest::newRow("unknown address") << QString() << "10.9.9.9" << int(QuarnelAPIError::ERR_NODE_NOT_FOUND)
                                         << "10.9.9.9";
        // 192.0.2.18 is the scenario's inactive farnode.
        QTest::newRow("offline node") << QString() << "192.0.2.18" << int(QuarnelAPIError::ERR_NODE_NOT_FOUND)
                                      << "offline";
        // Both conditions apply to the same node: the address is looked up and its country must
        // match as well. Neither one is dropped to make the route possible.
        QTest::newRow("node of another country") << "Chile" << "192.0.2.10"
                                                 << int(QuarnelAPIError::ERR_NODE_NOT_FOUND) << "Chile";
    }
    void constraintNoCandidateMeets() {
        QFETCH(QString, country);
        QFETCH(QString, ip);
        QFETCH(int, error);
        QFETCH(QString, inMessage);
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        QuarnelRouteConstraint rc;
        // Only what the row names is assigned, so the other fields keep their unset state.
        if (!country.isEmpty()) rc.pr.country = country;
        if (!ip.isEmpty()) rc.pr.ip = ip;
        const auto e = failure<QuarnelAPIException>(c.rpc.startPrivacyRoute(rc));
        QVERIFY(e);
        QCOMPARE(int(e->error()), error);
        QVERIFY2(e->message().contains(inMessage), qPrintable(e->message()));
        // The refusal must come before anything is registered, so no half-built route may remain.
        QVERIFY(awaitTask(c.rpc.getAllRoutes()).isEmpty());
    }

    void pinnedNodeIsUsed() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        // The address is taken from the served list and not written out, so the test does not
        // depend on particular master nodes.
        const auto masters = awaitTask(c.rpc.getListMaster());
        QuarnelRouteConstraint rc;
        rc.ps1.ip = masters.first().address;
        rc.pu1.country = QStringLiteral("Germany");
        const qint64 id = awaitTask(c.rpc.startPrivacyRoute(rc)).routeId;
        // Read straight after the start, without waiting for ROUTE_ACTIVE: the nodes are already
        // chosen when the id is returned.
        const auto route = awaitTask(c.rpc.getRoute(id));
        QCOMPARE(*route->ps1, masters.first().address);
        for (const QuarnelNode& n : awaitTask(c.rpc.getListQnodes()))
            if (n.address == *route->pu1) QCOMPARE(n.country, QStringLiteral("Germany"));
    }

    void tunnelGoesThroughStatuses() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        const auto accesses = awaitTask(c.rpc.getUserVeiledServices());
        const qint64 id = awaitTask(c.rpc.startTunnelRoute(accesses[1])).routeId;
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id), (QStringList{"PENDING_START", "ROUTE_ACTIVE"}), 5000);
        const auto route = awaitTask(c.rpc.getRoute(id));
        QVERIFY(route && route->service);
        QCOMPARE(route->service->id, accesses[1].id);
        QVERIFY(!route->pr);
        // The service's raw data has to come back unchanged after going to the simulator and
        // returning inside the route.
        QVERIFY(route->service->rawData == accesses[1].rawData);

        // The offline service refuses in the network layer, with a message to show.
        const auto offline = failure<QuarnelSDKException>(c.rpc.startTunnelRoute(accesses[2]));
        QVERIFY(offline);
        // This is an SDK error, not an API error, so the exception type asked for above is part of
        // what is tested.
        QCOMPARE(offline->error(), QuarnelSDKError::tcp_error);
        QVERIFY(offline->message().contains("Build Server"));

        // Stopping the tunnel leaves a privacy route alone.
        const qint64 privacy = awaitTask(c.rpc.startPrivacyRoute(automatic())).routeId;
        awaitTask(c.rpc.stopRoute(id));
        // Calling last() is fine here because the earlier wait has already seen two statuses for
        // this id.
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id).last(), QStringLiteral("ROUTE_INACTIVE"), 5000);
        QVERIFY(awaitTask(c.rpc.getRoute(privacy)));
    }

    void restartClosesAndReopensBothEndpoints() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        // Started only so that the empty route list after the restart means something.
        awaitTask(c.rpc.startPrivacyRoute(automatic()));
        awaitTask(c.rpc.setSDKConfig({SDKLogLevel::Debug, 4444}));
        awaitTask(c.rpc.restartService());
        QVERIFY(sim.waitFor("RESTARTING"));
        // The client learns of the restart through its link, and exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(c.lost.size(), 1, 5000);
        // While restarting, nobody answers.
        QVERIFY(!Client().start());
        // New connections are accepted only from here on. The attempt just before shows that
        // start() fails in the meantime.
        QVERIFY(sim.waitFor("READY"));

        Client again;
        QVERIFY(again.start());
        // Settings and the signed-in user outlive the restart, while routes do not. The log line
        // shows that the new port was put in force and not merely stored.
        QCOMPARE(awaitTask(again.rpc.getSDKConfig()), (SDKConfig{SDKLogLevel::Debug, 4444}));
        QVERIFY(awaitTask(again.rpc.getServiceLog()).content.contains("configuration in force: logLevel=Debug sdkNodePort=4444"));
        QVERIFY(awaitTask(again.rpc.getAllRoutes()).isEmpty());
        QCOMPARE(awaitTask(again.rpc.getCurrentUser()).email, kAlice);
    }

    void reportedIdentity_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("preboot");  // empty: none
        QTest::addColumn<QString>("latest");   // empty: the build's version
        QTest::newRow("other commit") << QStringList{"--commit", "abc123"} << "abc123" << QString() << QString();
        QTest::newRow("no commit") << QStringList{"--no-commit"} << "" << QString() << QString();
        QTest::newRow("pre-boot error") << QStringList{"--preboot-error", "Node port 4444 is in use"}
                                        << QString::fromStdString(Config::CI_COMMIT_SHA())
                                        << "Node port 4444 is in use" << QString();
        QTest::newRow("newer version") << QStringList{"--latest-version", "99.1.0"}
                                       << QString::fromStdString(Config::CI_COMMIT_SHA()) << QString() << "99.1.0";
    }
    void reportedIdentity() {
        QFETCH(QStringList, args);
        QFETCH(QString, commit);
        QFETCH(QString, preboot);
        QFETCH(QString, latest);
        SimProcess sim;
        QVERIFY(sim.start(args));
        Client c;
        QVERIFY(c.start());
        const ServiceInfo info = awaitTask(c.rpc.getServiceInfo());
        QCOMPARE(info.ciCommitSHA, commit);
        // Makes an absent error equal to the empty text used in the table, so one comparison
        // serves both kinds of row.
        QCOMPARE(info.preBootError.value_or(QString()), preboot);
        const QuarnelVersion v = awaitTask(c.rpc.getLatestVersion());
        QCOMPARE(v.version, latest.isEmpty() ? QString::fromStdString(Config::version()) : latest);
        // Compares the numeric form, which is what decides whether one version is newer. Here
        // 99.1.0 has to rank above the build's own version.
        if (!latest.isEmpty()) QVERIFY(v.number > QuarnelVersion(QString::fromStdString(Config::version())).number);
    }

    void latencyDelaysEveryAnswer() {
        SimProcess sim;
        QVERIFY(sim.start({"--latency-ms", "300"}));
        Client c;
        QVERIFY(c.start());
        // Started after the link is up, so the time spent connecting cannot help to reach the 300
        // ms. There is no upper limit, which keeps a slow machine from failing the test.
        QElapsedTimer t;
        t.start();
        awaitTask(c.rpc.getServiceInfo());
        QVERIFY2(t.elapsed() >= 300, qPrintable(QString::number(t.elapsed())));
    }

    // A rule is a procedure, an equals sign and then the kind of error with its parts separated by
    // colons. For sdk these are code and message, for generic message and stack. The platform rule
    // gives only a code, and the text expected is the one that belongs to it.
    void failSwitch_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sdk") << "get_log=sdk:1031:Pipe to the nodes broke" << "sdk" << "Pipe to the nodes broke";
        QTest::newRow("platform") << "get_log=platform:ERR_NETWORK" << "platform"
                                  << "Network error, please check your internet connection.";
        QTest::newRow("generic") << "get_log=generic:Out of memory:at main()" << "generic" << "Out of memory";
    }
    void failSwitch() {
        QFETCH(QString, rule);
        QFETCH(QString, errorClass);
        QFETCH(QString, expected);
        SimProcess sim;
        QVERIFY(sim.start({"--fail", rule}));
        Client c;
        QVERIFY(c.start());
        for (int i = 0; i < 2; ++i) {  // every call, not just the first
            // The exception type is a template argument and cannot come from the table, so the
            // row's name for it selects the branch.
            if (errorClass == "sdk") {
                const auto e = failure<QuarnelSDKException>(c.rpc.getServiceLog());
                QVERIFY(e);
                QCOMPARE(e->error(), QuarnelSDKError::tcp_error);
                QCOMPARE(e->message(), expected);
            } else if (errorClass == "platform") {
                const auto e = failure<QuarnelAPIException>(c.rpc.getServiceLog());
                QVERIFY(e);
                QCOMPARE(e->error(), QuarnelAPIError::ERR_NETWORK);
                QCOMPARE(e->message(), expected);
            } else {
                const auto e = failure<QuarnelServiceError>(c.rpc.getServiceLog());
                QVERIFY(e);
                QCOMPARE(e->error(), expected);
                QCOMPARE(e->stack(), QStringLiteral("at main()"));
            }
        }
        awaitTask(c.rpc.getServiceInfo());  // other procedures unaffected
    }

    void dropAfterRequests() {
        SimProcess sim;
        QVERIFY(sim.start({"--drop-after", "3"}));
        Client c;
        QVERIFY(c.start());
        awaitTask(c.rpc.getServiceInfo());
        awaitTask(c.rpc.getServiceInfo());
        awaitTask(c.rpc.getServiceInfo());  // the third is still answered
        QVERIFY(sim.waitFor("LINK DOWN"));
        QTRY_COMPARE_WITH_TIMEOUT(c.lost.size(), 1, 5000);
        // Once only: the next client is served on.
        Client again;
        QVERIFY(again.start());
        // Four requests are one more than the limit of three, so a drop that happened again for
        // the new client would show up here.
        for (int i = 0; i < 4; ++i) awaitTask(again.rpc.getServiceInfo());
        QCOMPARE(again.lost.size(), 0);
    }

    void dropOnSignalAndCommand_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("SIGUSR1") << true;
        QTest::newRow("drop command") << false;
    }
    void dropOnSignalAndCommand() {
        QFETCH(bool, bySignal);
        SimProcess sim;
        QVERIFY(sim.start());
        Client c;
        QVERIFY(c.start());
        // The simulator must have noticed the link before it is told to drop it, otherwise there
        // might be nothing to drop.
        QVERIFY(sim.waitFor("LINK UP"));
        if (bySignal)
            ::kill(static_cast<pid_t>(sim.process().processId()), SIGUSR1);
        else
            QCOMPARE(sim.command("drop"), QStringLiteral("OK drop"));
        QTRY_COMPARE_WITH_TIMEOUT(c.lost.size(), 1, 5000);
        Client again;
        QVERIFY(again.start());
        awaitTask(again.rpc.getServiceInfo());
    }

    void chunkedOutputStillReadsWhole() {
        SimProcess sim;
        // Answers are cut every 333 bytes without regard to where a message ends. A list of 36
        // nodes in one such piece would leave about 9 bytes for each, so it has to arrive in
        // several pieces and be joined by the client.
        QVERIFY(sim.start({"--chunk-bytes", "333", "--chunk-pause-ms", "1", "--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());
        QCOMPARE(awaitTask(c.rpc.getListQnodes()).size(), 36);
        // A second answer shows that the reader is still in step after the long one, with no bytes
        // left over or missing.
        QCOMPARE(awaitTask(c.rpc.getServiceInfo()).ciCommitSHA, QString::fromStdString(Config::CI_COMMIT_SHA()));
    }

    void lostRouteReconnects_data() {
        QTest::addColumn<bool>("autoReconnect");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QStringList>("statuses");
        const QString a = "ROUTE_ACTIVE";
        QTest::newRow("reconnect") << true << false
                                   << QStringList{"PENDING_START", a, "RECONNECTING", a};
        // The kill switch changes only the name of the status in between. The route comes back in
        // the same way.
        QTest::newRow("reconnect with kill switch") << true << true
                                                    << QStringList{"PENDING_START", a, "RECONNECTING_WITH_KILLSW", a};
        QTest::newRow("no auto reconnect") << false << false << QStringList{"PENDING_START", a, "ROUTE_INACTIVE"};
    }
    void lostRouteReconnects() {
        QFETCH(bool, autoReconnect);
        QFETCH(bool, killSwitch);
        QFETCH(QStringList, statuses);
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice, "--lose-route-after", "200", "--reconnect-ms", "150"}));
        Client c;
        QVERIFY(c.start());
        // Sent before the route starts, so the settings are in place when the loss occurs 200 ms
        // later.
        awaitTask(c.rpc.setConnectionSettings({autoReconnect, killSwitch}));
        const qint64 id = awaitTask(c.rpc.startPrivacyRoute(automatic())).routeId;
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id), statuses, 5000);
        // Lost once per route: it then stays as it is.
        QTest::qWait(500);
        // The loss takes 200 ms and the reconnection 150 ms, 350 ms together. After a further 500
        // ms a second loss would have left its mark on the history.
        QCOMPARE(c.statusesOf(id), statuses);
        const auto route = awaitTask(c.rpc.getRoute(id));
        // A reconnected route still exists, while one that was not restored has been removed.
        QCOMPARE(bool(route), autoReconnect);
    }

    void routeActiveDelayIsHonoured() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice, "--route-active-ms", "600"}));
        Client c;
        QVERIFY(c.start());
        QElapsedTimer t;
        // Started before the request, so the measured time covers the whole activation delay. The
        // second status is the one that arrives when the delay ends.
        t.start();
        const qint64 id = awaitTask(c.rpc.startPrivacyRoute(automatic())).routeId;
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id).size(), 2, 5000);
        QVERIFY2(t.elapsed() >= 600, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(awaitTask(c.rpc.getRoute(id))->status, UserRouteStatus::ROUTE_ACTIVE);
    }

    // All commands go to one simulator, so each step builds on the state left by the last. Those
    // that end the session, the link and finally the process come at the end.
    void stdinCommandsShapeAnswers() {
        SimProcess sim;
        QVERIFY(sim.start({"--signed-in", kAlice}));
        Client c;
        QVERIFY(c.start());

        QCOMPARE(sim.command(R"(answer get_latest_version {"version":"7.7.7"})"), QStringLiteral("OK answer"));
        QCOMPARE(awaitTask(c.rpc.getLatestVersion()).version, QStringLiteral("7.7.7"));
        QCOMPARE(awaitTask(c.rpc.getLatestVersion()).version, QString::fromStdString(Config::version()));  // once

        // Like answer, this holds for one call: the start further down goes through without a
        // clear.
        QCOMPARE(sim.command("error do_route_start sdk 1031 Tunnel refused by the gateway"), QStringLiteral("OK error"));
        const auto e = failure<QuarnelSDKException>(c.rpc.startPrivacyRoute(automatic()));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("Tunnel refused by the gateway"));

        // This variant stays until it is cleared, which is why the failure is checked twice.
        QCOMPARE(sim.command("error-always get_platform_user_info platform ERR_NETWORK"), QStringLiteral("OK error-always"));
        QVERIFY(failure<QuarnelAPIException>(c.rpc.getCurrentUser()));
        QVERIFY(failure<QuarnelAPIException>(c.rpc.getCurrentUser()));
        QCOMPARE(sim.command("clear get_platform_user_info"), QStringLiteral("OK clear"));
        QCOMPARE(awaitTask(c.rpc.getCurrentUser()).email, kAlice);

        // No route 77 was started. The event is passed on as written, so statuses can be tried out
        // without a route behind them.
        QCOMPARE(sim.command(R"(event {"type":"UserRouteStatus","routeId":77,"status":"RECONNECTING"})"),
                 QStringLiteral("OK event"));
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(77), QStringList{"RECONNECTING"}, 5000);

        QVERIFY(sim.command("lose-route").startsWith("ERR"));  // nothing to lose yet
        awaitTask(c.rpc.setConnectionSettings({true, false}));
        const qint64 id = awaitTask(c.rpc.startPrivacyRoute(automatic())).routeId;
        // Waits for the second status, ROUTE_ACTIVE, because lose-route is refused while there is
        // no route to lose.
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id).size(), 2, 5000);
        QCOMPARE(sim.command("lose-route"), QStringLiteral("OK lose-route"));
        QTRY_COMPARE_WITH_TIMEOUT(c.statusesOf(id),
                                  (QStringList{"PENDING_START", "ROUTE_ACTIVE", "RECONNECTING", "ROUTE_ACTIVE"}), 5000);

        QCOMPARE(sim.command("signout"), QStringLiteral("OK signout"));
        QVERIFY(failure<QuarnelAPIException>(c.rpc.getCurrentUser()));
        QVERIFY(sim.command("status").contains("user=-"));

        QCOMPARE(sim.command("restart"), QStringLiteral("OK restart"));
        QTRY_COMPARE_WITH_TIMEOUT(c.lost.size(), 1, 5000);
        QVERIFY(sim.waitFor("READY"));

        // An unknown command gets an error reply and does no harm: the next command is still
        // answered.
        QVERIFY(sim.command("frobnicate").startsWith("ERR"));
        QCOMPARE(sim.command("stop"), QStringLiteral("OK stop"));
        QVERIFY(sim.waitFor("STOPPED"));
        // The exit code counts only once the process has ended, so this wait has to come before it
        // is read. A regular stop also removes the endpoint's file.
        QTRY_COMPARE_WITH_TIMEOUT(sim.process().state(), QProcess::NotRunning, 5000);
        QCOMPARE(sim.process().exitCode(), 0);
        QVERIFY(!QFileInfo::exists(sim.rpcPath() + "_tx"));
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestSimClient)
#include "test_sim_client.moc"
