/*
 * Checks how the record types are read from JSON, written back and turned into text, and how
 * strictly they treat wrong or absent members. Most tests come in pairs: a _data function fills a
 * table, and Qt Test then runs the function of the same name once per row. The usual path is
 * parse(), the record's fromJson(), field checks, then dump() of toJson() against expected text.
 * Failure rows expect JsonTypeError, or GeneralError for a sign-in answer with neither a value nor
 * an mfaId. Rows are often made by editing one sample text, so that a row differs from a readable
 * record in a single place.
 */
#include "support/test_main.h"
#include "test_records.h"

#include "runtime/log_output.h"

#include "errors/general_error.h"
#include "records/platform_signin_response.h"
#include "records/quarnel_node.h"
#include "records/quarnel_node_pool.h"
#include "records/quarnel_route.h"
#include "records/quarnel_route_constraint.h"
#include "records/quarnel_tenant_access.h"
#include "records/quarnel_user.h"
#include "records/quarnel_version.h"
#include "records/sdk_config.h"
#include "records/sso_session.h"

#include <QSet>
#include <QTemporaryFile>
#include <QTest>

#include <unordered_set>

#include <unistd.h>

using namespace quarnel;

// Lets QTest carry this type in a data column and QFETCH take it back out. The macro has to stand
// at global scope, outside the namespaces.
Q_DECLARE_METATYPE(quarnel::QuarnelRouteConstraint)

namespace {

// Malformed text throws the parser's own error, not JsonTypeError, so even the rows that expect a
// failure must hold well-formed JSON.
Json parse(const QString& text) {
    return Json::parse(text.toStdString());
}

// Gives compact text without spaces, which is why the expected strings are written that way.
// Comparing text also checks the order of members and the form of numbers, such as 48.0 against
// 48.
QString dump(const Json& j) {
    return QString::fromStdString(j.dump());
}

// Runs `body` with standard output (where the log goes) sent to a file; returns what was written.
template <typename F>
QByteArray captureStdout(F&& body) {
    // Redirection is done on file descriptor 1, so it catches output whichever layer writes it.
    // The order matters: what is already pending is flushed first so that it reaches the real
    // output, and what the body wrote is flushed before the descriptor is switched back, or it
    // would miss the file.
    QTemporaryFile file;
    if (!file.open()) qFatal("temp file");
    fflush(stdout);
    quarnel::flushLogs();  // the log is written off this thread
    // Keeps a second descriptor for the real output. The dup2 below makes 1 refer to the file, and
    // without this copy there would be no way back.
    const int saved = ::dup(1);
    ::dup2(file.handle(), 1);
    body();
    fflush(stdout);
    quarnel::flushLogs();
    ::dup2(saved, 1);
    ::close(saved);
    // The duplicated descriptor shares its offset with the file, so after the writes the position
    // is at the end and reading from there would give nothing.
    file.seek(0);
    return file.readAll();
}

// A complete node that reads without error. The member "extra" has no field in the record and
// serves to show that unknown members survive a round trip.
const char* kNode =
    R"({"_id":"n1","masterCompatible":true,"status":{"active":true},)"
    R"("location":{"country":"DE","lat":48.0,"lng":11.5},"address":"10.0.0.1","extra":[1,2]})";

// Replaces each occurrence of a literal piece of the sample. Spacing must match exactly: a piece
// that isn't found leaves the text unchanged, and the row would then silently test the complete
// node.
QString nodeWith(const char* from, const char* to) {
    return QString::fromLatin1(kNode).replace(QLatin1String(from), QLatin1String(to));
}

// The last two members are unknown to the record and not in alphabetical order, so sorting or
// dropping them on the way back would show. The member "alpha" is also the place where the
// localURI rows put their "localURIs" list.
const char* kAccess =
    R"({"_id":"a1","nickname":"Wiki","publicIP":"1.2.3.4","status":{"active":true},)"
    R"("tenant":{"name":"Acme"},"localIP":"10.1.0.7","zeta":{"keep":true},"alpha":1})";

QString accessWith(const char* from, const char* to) {
    return QString::fromLatin1(kAccess).replace(QLatin1String(from), QLatin1String(to));
}

}  // namespace

// Rows after the first two change one member each. A member is removed together with its comma, to
// keep the text valid JSON.
void TestRecords::nodeReading_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("complete") << QString::fromLatin1(kNode) << true;
    QTest::newRow("lat in exponent form") << nodeWith("48.0", "4.8e1") << true;
    // The parser picks the number type from the spelling: 48.0 and 4.8e1 become floating point, 48
    // becomes an integer. Coordinates are accepted as floating point alone, so the same value
    // written as 48 is refused.
    QTest::newRow("lat in integer form") << nodeWith("48.0", "48") << false;
    QTest::newRow("lng in integer form") << nodeWith("11.5", "11") << false;
    QTest::newRow("lat as text") << nodeWith("48.0", "\"48.0\"") << false;
    QTest::newRow("no status") << nodeWith(R"("status":{"active":true},)", "") << false;
    QTest::newRow("status not an object") << nodeWith(R"({"active":true})", "true") << false;
    QTest::newRow("active as text") << nodeWith(R"("active":true)", R"("active":"true")") << false;
    QTest::newRow("id as number") << nodeWith(R"("n1")", "1") << false;
    QTest::newRow("address null") << nodeWith(R"("10.0.0.1")", "null") << false;
    QTest::newRow("masterCompatible absent") << nodeWith(R"("masterCompatible":true,)", "") << false;
    QTest::newRow("country absent") << nodeWith(R"("country":"DE",)", "") << false;
    QTest::newRow("not an object") << QStringLiteral("[1]") << false;
}

void TestRecords::nodeReading() {
    QFETCH(QString, json);
    QFETCH(bool, ok);
    const Json j = parse(json);
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelNode::fromJson(j));
        return;
    }
    const QuarnelNode n = QuarnelNode::fromJson(j);
    QCOMPARE(n.id, QStringLiteral("n1"));
    QVERIFY(n.masterCompatible);
    QVERIFY(n.active);
    QCOMPARE(n.country, QStringLiteral("DE"));
    QCOMPARE(n.address, QStringLiteral("10.0.0.1"));
    QCOMPARE(n.lat, 48.0);
    QCOMPARE(n.lng, 11.5);
    // The fields above don't cover "extra", so equality here needs the node to hold on to the JSON
    // it was read from.
    QVERIFY(n.toJson() == j);  // written back exactly as received
}

void TestRecords::nodeIdentityIsTheAddress() {
    QuarnelNode a = QuarnelNode::fromJson(parse(QString::fromLatin1(kNode)));
    // Differs from the first node in id and country, but has the same address.
    QuarnelNode b = QuarnelNode::fromJson(parse(nodeWith(R"("n1")", R"("other")").replace("DE", "FR")));
    QCOMPARE(a, b);
    // Both containers must merge the two nodes, so qHash and std::hash have to agree with
    // operator==. If a hash took in the id, equal nodes could land in different buckets and both
    // would stay.
    QSet<QuarnelNode> qset{a, b};
    std::unordered_set<QuarnelNode> sset{a, b};
    QCOMPARE(qset.size(), 1);
    QCOMPARE(sset.size(), 1u);
    b.address = QStringLiteral("10.0.0.2");
    QVERIFY(!(a == b));
}

void TestRecords::emptyNodeAndTextForm() {
    QuarnelNode n = QuarnelNode::emptyNode();
    QCOMPARE(n.country, QStringLiteral("unknown"));
    // An empty node writes an empty object even though its country field is set: the default
    // "unknown" shows in the field and in the text form, but not in the JSON.
    QCOMPARE(dump(n.toJson()), QStringLiteral("{}"));
    n.address = QStringLiteral("9.9.9.9");
    QCOMPARE(n.toString(), QStringLiteral("{id: , address: 9.9.9.9, master: false, active: false, country: unknown}"));
}

void TestRecords::nodePoolKeepsTheThreeListsInOrder() {
    QuarnelNode a = QuarnelNode::emptyNode(), b = a, c = a;
    // Nodes compare by address, so without distinct addresses the three would be equal and a
    // mix-up between the lists would go unnoticed.
    a.address = "a";
    b.address = "b";
    c.address = "c";
    const auto pool = QuarnelNodePool::getPoolFromRPC({{a, b}, {c}, {}});
    QCOMPARE(pool.puNodes, (QList<QuarnelNode>{a, b}));
    QCOMPARE(pool.masterNodes, QList<QuarnelNode>{c});
    QVERIFY(pool.farNodes.isEmpty());
}

// An unset slot is still written, with both members null, and the slots come in a fixed order. A
// slot that is set takes its values in the order country, ip.
void TestRecords::newConstraintWritesFiveEmptySlots() {
    QCOMPARE(dump(QuarnelRouteConstraint{}.toJson()),
             QStringLiteral(R"({"pu1":{"country":null,"ip":null},"pu2":{"country":null,"ip":null},)"
                            R"("ps1":{"country":null,"ip":null},"ps2":{"country":null,"ip":null},)"
                            R"("pr":{"country":null,"ip":null}})"));
    QuarnelRouteConstraint c;
    c.ps2 = {QStringLiteral("DE"), QStringLiteral("1.1.1.1")};
    QCOMPARE(dump(c.toJson()["ps2"]), QStringLiteral(R"({"country":"DE","ip":"1.1.1.1"})"));
}

// One constraint is changed step by step and each row stores a copy of its state at that point, so
// the rows depend on their order. Moving or removing one changes what the later ones test.
void TestRecords::duplicatedNodes_data() {
    QTest::addColumn<QuarnelRouteConstraint>("constraint");
    QTest::addColumn<bool>("duplicated");
    QuarnelRouteConstraint c;
    // All addresses are unset here, and unset ones don't count as equal to each other. The next
    // row shows that sharing a country is no duplicate either.
    QTest::newRow("all automatic") << c << false;
    c.pu1.country = "DE";
    c.pr.country = "DE";
    QTest::newRow("same country twice") << c << false;
    c.pu1.ip = "1.1.1.1";
    c.pr.ip = "1.1.1.1";
    c.pr.country = "FR";
    QTest::newRow("pu1 and pr same address") << c << true;
    c.pr.ip = "2.2.2.2";
    c.ps1.ip = "3.3.3.3";
    QTest::newRow("distinct addresses") << c << false;
    c.ps2.ip = "3.3.3.3";
    QTest::newRow("ps1 and ps2 same address") << c << true;
}

void TestRecords::duplicatedNodes() {
    QFETCH(QuarnelRouteConstraint, constraint);
    QFETCH(bool, duplicated);
    QCOMPARE(constraint.hasDuplicatedNodes(), duplicated);
}

// The written form has a fixed layout: id, the five positions, status, service, whatever the order
// of the input. Positions and a service that are absent come out as null, the same as those
// received as null.
void TestRecords::routeReading_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");  // empty: reading fails
    QTest::newRow("privacy route, pu1 null, no service")
        << R"({"id":7,"pu1":null,"pu2":"b","ps1":"c","ps2":"d","pr":"e","status":"ROUTE_ACTIVE"})"
        << R"({"id":7,"pu1":null,"pu2":"b","ps1":"c","ps2":"d","pr":"e","status":"ROUTE_ACTIVE","service":null})";
    QTest::newRow("positions absent, kill-switch status")
        << R"({"status":"RECONNECTING_WITH_KILLSW","id":1})"
        << R"({"id":1,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":null,"status":"RECONNECTING_WITH_KILLSW","service":null})";
    // The service is a whole access record nested in the route. Its unknown members must pass
    // through two levels of reading and writing unchanged.
    QTest::newRow("tunnel route keeps the service as received")
        << QStringLiteral(R"({"id":2,"status":"PENDING_START","service":%1})").arg(kAccess)
        << QStringLiteral(R"({"id":2,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":null,"status":"PENDING_START","service":%1})")
               .arg(kAccess);
    QTest::newRow("status in lower case") << R"({"id":1,"status":"route_active"})" << "";
    QTest::newRow("status absent") << R"({"id":1})" << "";
    QTest::newRow("id floating") << R"({"id":1.0,"status":"ROUTE_ACTIVE"})" << "";
    QTest::newRow("id as text") << R"({"id":"1","status":"ROUTE_ACTIVE"})" << "";
    QTest::newRow("position as number") << R"({"id":1,"pu1":5,"status":"ROUTE_ACTIVE"})" << "";
    // The error comes from the nested access record, which lacks its required members, and makes
    // reading the whole route fail.
    QTest::newRow("bad service") << R"({"id":1,"status":"ROUTE_ACTIVE","service":{"_id":"x"}})" << "";
}

void TestRecords::routeReading() {
    QFETCH(QString, json);
    QFETCH(QString, written);
    if (written.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelRoute::fromJson(parse(json)));
        return;
    }
    const QuarnelRoute route = QuarnelRoute::fromJson(parse(json));
    QCOMPARE(dump(route.toJson()), written);
}

// Unset positions and an unset service appear as the word null, while the status is given by its
// name.
void TestRecords::routeTextForm() {
    QuarnelRoute r;
    r.id = 3;
    r.pr = "e";
    r.status = UserRouteStatus::ROUTE_INACTIVE;
    QCOMPARE(r.toString(),
             QStringLiteral("{id: 3, pu1: null, pu2: null, ps1: null, ps2: null, pr: e, status: ROUTE_INACTIVE, service: null}"));
}

void TestRecords::routeEvent_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::newRow("valid") << R"({"type":"UserRouteStatus","routeId":4,"status":"PENDING_STOP"})" << true;
    QTest::newRow("unknown status") << R"({"type":"UserRouteStatus","routeId":4,"status":"GONE"})" << false;
    QTest::newRow("routeId as text") << R"({"type":"UserRouteStatus","routeId":"4","status":"PENDING_STOP"})" << false;
    QTest::newRow("routeId floating") << R"({"type":"UserRouteStatus","routeId":4.5,"status":"PENDING_STOP"})" << false;
}

void TestRecords::routeEvent() {
    QFETCH(QString, json);
    QFETCH(bool, ok);
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, UserRouteEventArgs::fromJson(parse(json)));
        return;
    }
    const auto args = UserRouteEventArgs::fromJson(parse(json));
    QCOMPARE(args.routeId, qint64(4));
    QCOMPARE(args.status, UserRouteStatus::PENDING_STOP);
    // The input is also the expected output, so a valid row must be compact and have its members
    // in the order type, routeId, status.
    QCOMPARE(dump(args.toJson()), json);
}

// The plan name is split at the first dash: the part before it selects the type, by prefix and
// with case respected, and the rest is the suffix. "Obsidian-Team-Yearly" gives Obsidian and
// "Team-Yearly". A name that matches no known plan falls back to Basalt but keeps its suffix, so
// "Diamond-Pro" is displayed as "Basalt-Pro".
void TestRecords::userPlans_data() {
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("suffix");  // "<none>" for no suffix
    QTest::addColumn<QString>("display");
    QTest::newRow("plain") << "Cobalt" << int(QuarnelPlanType::Cobalt) << "<none>" << "Cobalt";
    QTest::newRow("one suffix") << "Cobalt-Monthly" << int(QuarnelPlanType::Cobalt) << "Monthly" << "Cobalt-Monthly";
    QTest::newRow("two suffix words") << "Obsidian-Team-Yearly" << int(QuarnelPlanType::Obsidian) << "Team-Yearly"
                                      << "Obsidian-Team-Yearly";
    QTest::newRow("unknown, no dash") << "Diamond" << int(QuarnelPlanType::Basalt) << "<none>" << "Basalt";
    QTest::newRow("unknown with dash") << "Diamond-Pro" << int(QuarnelPlanType::Basalt) << "Pro" << "Basalt-Pro";
    QTest::newRow("prefix match") << "GarnetX" << int(QuarnelPlanType::Garnet) << "<none>" << "Garnet";
    QTest::newRow("case matters") << "cobalt" << int(QuarnelPlanType::Basalt) << "<none>" << "Basalt";
    QTest::newRow("trailing dash") << "Garnet-" << int(QuarnelPlanType::Garnet) << "" << "Garnet-";
}

void TestRecords::userPlans() {
    QFETCH(QString, plan);
    QFETCH(int, type);
    QFETCH(QString, suffix);
    QFETCH(QString, display);
    Json j = parse(R"({"_id":"u1","name":"Ann","email":"a@b.c","cancels":"","x":1})");
    j["plan"] = plan.toStdString();
    const QuarnelUser u = QuarnelUser::fromJson(j);
    QCOMPARE(int(u.plan), type);
    QCOMPARE(u.planSuffix.value_or(QStringLiteral("<none>")), suffix);
    QCOMPARE(u.getPlanDisplayName(), display);
    // The plan goes back as received, not as interpreted: "Diamond" is still written as "Diamond"
    // although the field says Basalt. The unknown member "x" is kept too.
    QVERIFY(u.toJson() == j);
}

// An empty "cancels" is fine, as the rows of userPlans show, but null is not. An unknown plan name
// is tolerated, while an absent or non-text plan is an error.
void TestRecords::userReadingIsStrict_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("no plan") << R"({"_id":"u","name":"n","email":"e","cancels":""})";
    QTest::newRow("plan number") << R"({"_id":"u","name":"n","email":"e","plan":1,"cancels":""})";
    QTest::newRow("cancels null") << R"({"_id":"u","name":"n","email":"e","plan":"Cobalt","cancels":null})";
    QTest::newRow("email absent") << R"({"_id":"u","name":"n","plan":"Cobalt","cancels":""})";
}

void TestRecords::userReadingIsStrict() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelUser::fromJson(parse(json)));
}

// The text form names the plan type without its suffix, so "Garnet-X" appears as Garnet, unlike in
// getPlanDisplayName().
void TestRecords::userTextForm() {
    const auto u = QuarnelUser::fromJson(parse(R"({"_id":"u1","name":"Ann","email":"a@b.c","plan":"Garnet-X","cancels":"c"})"));
    QCOMPARE(u.toString(), QStringLiteral("{_id: u1, name: Ann, email: a@b.c, plan: Garnet, cancels: c}"));
}

// The number is major * 1000000 + minor * 1000 + patch, so 2.10.3 gives 2000000 + 10000 + 3 =
// 2010003. A fourth part is ignored. Text with fewer than three parts, or with a part that isn't
// plain digits, gives 0 instead of an exception.
void TestRecords::versionNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");
    QTest::newRow("three parts") << "2.10.3" << qint64(2010003);
    QTest::newRow("four parts") << "2.10.3.7" << qint64(2010003);
    QTest::newRow("two parts") << "2.10" << qint64(0);
    QTest::newRow("beta patch") << "2.10.3-beta" << qint64(0);
    QTest::newRow("empty part") << "2..3" << qint64(0);
    QTest::newRow("sign") << "1.+2.3" << qint64(0);
    QTest::newRow("zeroes") << "0.0.0" << qint64(0);
}

void TestRecords::versionNumbers() {
    QFETCH(QString, text);
    QFETCH(qint64, number);
    Json j = Json::object();
    j["version"] = text.toStdString();
    QuarnelVersion v;
    // Reading happens inside the capture because an unreadable version is reported through the
    // log, and that line is part of what is checked.
    const QByteArray log = captureStdout([&] { v = QuarnelVersion::fromJson(j); });
    QCOMPARE(v.number, number);
    QCOMPARE(v.version, text);
    QCOMPARE(dump(v.toJson()), QString::fromStdString(j.dump()));
    // Zero is ambiguous: it is the true number of 0.0.0 and also the result for unreadable text.
    // The log tells them apart, since a readable version must write nothing.
    const bool unreadable = number == 0 && text != "0.0.0";
    QCOMPARE(log, unreadable ? "[E]  Unknown version number from platform API: " + text.toUtf8() + "\n" : QByteArray());
}

void TestRecords::versionsCompareByNumber() {
    QVERIFY(QuarnelVersion("1.9.999") < QuarnelVersion("2.0.0"));
    QVERIFY(QuarnelVersion("2.0.0") < QuarnelVersion("2.0.1"));
    QVERIFY(QuarnelVersion("2.0.1") == QuarnelVersion("2.0.1.9"));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelVersion::fromJson(parse(R"({"version":2})")));
}

void TestRecords::localURI_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("uri");  // empty: reading fails
    QTest::newRow("localIP only") << QString::fromLatin1(kAccess) << "10.1.0.7";
    QTest::newRow("localURIs null") << accessWith(R"("alpha":1)", R"("localURIs":null)") << "10.1.0.7";
    QTest::newRow("scheme, ip and port")
        << accessWith(R"("alpha":1)", R"("localURIs":[{"scheme":"http","ip":"10.1.0.7","port":8080}])")
        << "http://10.1.0.7:8080";
    QTest::newRow("host wins over ip")
        << accessWith(R"("alpha":1)", R"("localURIs":[{"scheme":"https","host":"wiki.local","ip":"10.1.0.7"}])")
        << "https://wiki.local";
    // The second entry must have no effect. The host "h" is used rather than the ip "i", and the
    // slash before the path is added while joining.
    QTest::newRow("all parts")
        << accessWith(R"("alpha":1)", R"("localURIs":[{"scheme":"http","host":"h","ip":"i","port":81,"path":"a/b","query":"x=1","fragment":"top"},{"scheme":"ftp","ip":"z"}])")
        << "http://h:81/a/b?x=1#top";
    QTest::newRow("port null") << accessWith(R"("alpha":1)", R"("localURIs":[{"scheme":"http","ip":"1.2.3.4","port":null}])")
                               << "http://1.2.3.4";
    // The ip is required even when a host would take its place in the result.
    QTest::newRow("ip missing though host given")
        << accessWith(R"("alpha":1)", R"("localURIs":[{"scheme":"http","host":"h"}])") << "";
    QTest::newRow("port as text") << accessWith(R"("alpha":1)", R"("localURIs":[{"ip":"1.2.3.4","port":"80"}])") << "";
    QTest::newRow("port floating") << accessWith(R"("alpha":1)", R"("localURIs":[{"ip":"1.2.3.4","port":80.0}])") << "";
    // An empty list is an error and doesn't fall back to "localIP" the way null does.
    QTest::newRow("empty list") << accessWith(R"("alpha":1)", R"("localURIs":[])") << "";
    QTest::newRow("localIP absent") << accessWith(R"(,"localIP":"10.1.0.7")", "") << "";
}

void TestRecords::localURI() {
    QFETCH(QString, json);
    QFETCH(QString, uri);
    if (uri.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelTenantAccess::fromJson(parse(json)));
        return;
    }
    const auto access = QuarnelTenantAccess::fromJson(parse(json));
    QCOMPARE(access.localURI.toString(), uri);
}

void TestRecords::tenantAccessReading() {
    const Json j = parse(QString::fromLatin1(kAccess));
    const auto a = QuarnelTenantAccess::fromJson(j);
    QCOMPARE(a.id, QStringLiteral("a1"));
    QCOMPARE(a.nickname, QStringLiteral("Wiki"));
    QCOMPARE(a.publicIP, QStringLiteral("1.2.3.4"));
    QVERIFY(a.active);
    QCOMPARE(a.tenantName, QStringLiteral("Acme"));
    QCOMPARE(a.localIP, QStringLiteral("10.1.0.7"));
    QCOMPARE(dump(a.toJson()), QString::fromLatin1(kAccess));  // members and order as received
    QCOMPARE(a.toString(), QStringLiteral("{id: a1, nickname: Wiki, publicIP: 1.2.3.4, localURI: 10.1.0.7, "
                                          "tenantName: Acme, active: true, localIP: 10.1.0.7}"));
    // Nested members are checked as strictly as the outer ones: a tenant needs its name, and a
    // status of 1 doesn't pass for true.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelTenantAccess::fromJson(parse(accessWith(R"({"name":"Acme"})", "{}"))));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelTenantAccess::fromJson(parse(accessWith(R"("active":true)", R"("active":1)"))));
}

// A non-null value means signed in and takes precedence: the mfaId received beside it is dropped
// and the kinds are written as an empty list. With no value, the mfaId marks a pending second
// factor, and then "mfaTypes" is required. Its entries are turned into text, so 3 becomes "3" and
// null becomes "null".
void TestRecords::signinResult_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");  // "general" / "type": which failure
    QTest::newRow("signed in") << R"({"value":"marker","mfaId":"ignored"})"
                               << R"({"value":"token_is_redacted_when_sent_to_app","mfaId":null,"mfaTypes":[]})";
    QTest::newRow("second factor") << R"({"value":null,"mfaId":"m1","mfaTypes":["totp",3,null]})"
                                   << R"({"value":null,"mfaId":"m1","mfaTypes":["totp","3","null"]})";
    QTest::newRow("neither") << R"({"other":1})" << "general";
    QTest::newRow("both null") << R"({"value":null,"mfaId":null})" << "general";
    QTest::newRow("mfaTypes absent") << R"({"mfaId":"m1"})" << "type";
    QTest::newRow("value number") << R"({"value":5})" << "type";
    QTest::newRow("mfaId number") << R"({"mfaId":5,"mfaTypes":[]})" << "type";
}

void TestRecords::signinResult() {
    QFETCH(QString, json);
    QFETCH(QString, written);
    const Json j = parse(json);
    if (written == "general") {
        // Caught by hand because the message is checked as well. It quotes the received JSON in
        // compact form, so these rows must be written without spaces.
        try {
            PlatformSigninResponse::fromJson(j);
            QFAIL("no error");
        } catch (const GeneralError& e) {
            QCOMPARE(e.message(), "Invalid signin response JSON: " + json);
        }
        return;
    }
    if (written == "type") {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PlatformSigninResponse::fromJson(j));
        return;
    }
    const auto r = PlatformSigninResponse::fromJson(j);
    QCOMPARE(dump(r.toJson()), written);
    // "marker" is the token in the signed-in row. It must not leave through toJson(), which writes
    // a fixed text in its place.
    QVERIFY(!dump(r.toJson()).contains("marker"));
}

// An answer with neither value nor mfaId is normal here and is written as an empty object, whereas
// PlatformSigninResponse alone treats the same JSON as a GeneralError. Once either is present, the
// rules for a sign-in answer apply, including the required kinds for a second factor.
void TestRecords::pollAnswer_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");  // empty: reading fails
    QTest::newRow("empty object") << "{}" << "{}";
    QTest::newRow("both null") << R"({"value":null,"mfaId":null})" << "{}";
    QTest::newRow("signed in") << R"({"value":"t"})"
                               << R"({"value":"token_is_redacted_when_sent_to_app","mfaId":null,"mfaTypes":[]})";
    QTest::newRow("second factor") << R"({"mfaId":"m","mfaTypes":["totp"]})"
                                   << R"({"value":null,"mfaId":"m","mfaTypes":["totp"]})";
    QTest::newRow("second factor without kinds") << R"({"mfaId":"m"})" << "";
}

void TestRecords::pollAnswer() {
    QFETCH(QString, json);
    QFETCH(QString, written);
    if (written.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, SSOGetTokenResponse::fromJson(parse(json)));
        return;
    }
    const auto r = SSOGetTokenResponse::fromJson(parse(json));
    // The optional tells "no answer yet" from a result, so it must be empty exactly for the rows
    // written as an empty object.
    QCOMPARE(r.signin.has_value(), written != "{}");
    QCOMPARE(dump(r.toJson()), written);
}

void TestRecords::ssoSession() {
    // The input order differs from the written one on purpose: output puts ssoSessionId first,
    // however the members arrived.
    const auto s = SSOSession::fromJSON(parse(R"({"type":"oidc","redirectUri":"https://id/x","ssoSessionId":"s1"})"));
    QCOMPARE(dump(s.toJson()), QStringLiteral(R"({"ssoSessionId":"s1","type":"oidc","redirectUri":"https://id/x"})"));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, SSOSession::fromJSON(parse(R"({"ssoSessionId":"s1","type":"oidc"})")));
}

// A port that is null or absent means unset, and both are written as null. A port that is present
// must be an integer, so 4433.0 and "4433" are refused. The level has no default: an unknown or
// absent one is an error.
void TestRecords::sdkConfig_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");  // empty: reading fails
    QTest::newRow("port null") << R"({"logLevel":"Debug","sdkNodePort":null})" << R"({"logLevel":"Debug","sdkNodePort":null})";
    QTest::newRow("port absent") << R"({"logLevel":"None"})" << R"({"logLevel":"None","sdkNodePort":null})";
    QTest::newRow("port set") << R"({"sdkNodePort":4433,"logLevel":"Data"})" << R"({"logLevel":"Data","sdkNodePort":4433})";
    QTest::newRow("unknown level") << R"({"logLevel":"Verbose","sdkNodePort":null})" << "";
    QTest::newRow("level absent") << R"({"sdkNodePort":1})" << "";
    QTest::newRow("port floating") << R"({"logLevel":"Info","sdkNodePort":4433.0})" << "";
    QTest::newRow("port text") << R"({"logLevel":"Info","sdkNodePort":"4433"})" << "";
}

void TestRecords::sdkConfig() {
    QFETCH(QString, json);
    QFETCH(QString, written);
    if (written.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, SDKConfig::fromJson(parse(json)));
        return;
    }
    const SDKConfig c = SDKConfig::fromJson(parse(json));
    QCOMPARE(dump(c.toJson()), written);
    // Changing the clone must leave the original as it was, so the original is written out a
    // second time and compared again.
    SDKConfig copy = c.clone();
    copy.sdkNodePort = 1;
    QCOMPARE(dump(c.toJson()), written);
}

// Unlike the strict records above, these settings don't throw on a wrong type: the text "true"
// simply reads as false. An empty object gives the same settings as a default-constructed one.
void TestRecords::connSettingsAreTrueOnlyForJsonTrue() {
    const auto s = QuarnelSDKConnSettings::fromJson(parse(R"({"autoReconnect":"true","killSwitch":true})"));
    QVERIFY(!s.autoReconnect);
    QVERIFY(s.killSwitch);
    QCOMPARE(dump(s.toJson()), QStringLiteral(R"({"autoReconnect":false,"killSwitch":true})"));
    QCOMPARE(QuarnelSDKConnSettings::fromJson(Json::object()), QuarnelSDKConnSettings{});
}

// Text entries are taken without quotes, and the others get their JSON spelling, so null becomes
// the word "null" instead of being skipped.
void TestRecords::listToStrings() {
    QCOMPARE(listDynamicToListString(parse(R"(["DE",42,-1,null,true])")),
             (QStringList{"DE", "42", "-1", "null", "true"}));
}

// The test class is declared in a header, so the moc output included below is the one made from
// that header.
QUARNEL_TEST_GUILESS_MAIN(TestRecords)
#include "moc_test_records.cpp"
