// What the map's node card says, on plain values.

#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "ui/screens/veiled_access/map_card_texts.h"

#include <QTest>

using namespace quarnel;

// addColumn and QFETCH carry values by their metatype, which these types of our own need declared.
// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(QuarnelNode)
Q_DECLARE_METATYPE(QuarnelRouteConstraint)
Q_DECLARE_METATYPE(std::optional<QuarnelRoute>)
Q_DECLARE_METATYPE(QList<NodeRole>)

namespace {

QuarnelNode node(const QString& id, const QString& address, const QString& country, bool active) {
    QuarnelNode n;
    n.id = id;
    n.address = address;
    n.country = country;
    n.active = active;
    return n;
}

const QuarnelNode kBerlin = node("b1", "198.51.100.11", "Germany", true);
// The one inactive node of the three, used wherever a test expects an offline status.
const QuarnelNode kParis = node("p1", "198.51.100.20", "France", false);
const QuarnelNode kRome = node("r1", "198.51.100.30", "Italy", true);

// constraintAt gives access to the entry of the role inside c, so the assignment changes c itself.
// The other roles stay unchosen.
QuarnelRouteConstraint chosen(NodeRole role, const QString& address) {
    QuarnelRouteConstraint c;
    constraintAt(c, role).ip = address;
    return c;
}

// Fills three hops only. The tests below expect ps1 to be read as Master and pr as Farnode; Pu2
// and Slave get no address, so in these tests they can come only from a constraint.
QuarnelRoute route(const QString& pu1, const QString& master, const QString& far) {
    QuarnelRoute r;
    r.pu1 = pu1;
    r.ps1 = master;
    r.pr = far;
    return r;
}

}  // namespace

class TestMapCardTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, also after a failed one. The language
    // sits in a shared instance, so without this reset a row in another language would break later
    // tests that expect English.
    void cleanup() { LocaleSettings::instance().setLocale(AppLocale::en); }

    // Every role whose chosen address or route address is the node's, in route order.
    void rolesOfANode_data() {
        QTest::addColumn<QuarnelRouteConstraint>("constraint");
        QTest::addColumn<std::optional<QuarnelRoute>>("route");
        QTest::addColumn<QList<NodeRole>>("roles");
        const QString a = kBerlin.address, other = kParis.address;
        QTest::newRow("no route, nothing chosen") << QuarnelRouteConstraint{} << std::optional<QuarnelRoute>()
                                                  << QList<NodeRole>{};
        QTest::newRow("chosen as Pu2") << chosen(NodeRole::pu2, a) << std::optional<QuarnelRoute>()
                                       << QList<NodeRole>{NodeRole::pu2};
        QTest::newRow("the route's Farnode") << QuarnelRouteConstraint{} << std::optional(route(other, other, a))
                                             << QList<NodeRole>{NodeRole::far};
        // Two sources name the same node for different roles, and the result joins them: Pu1 from
        // the constraint, Master from the route.
        QTest::newRow("chosen Pu1, used as Master")
            << chosen(NodeRole::pu1, a) << std::optional(route(other, a, other))
            << QList<NodeRole>{NodeRole::pu1, NodeRole::master};
        QTest::newRow("another node's roles") << chosen(NodeRole::slave, other) << std::optional(route(other, other, other))
                                              << QList<NodeRole>{};
        // Addresses are compared whole: a prefix is another node.
        QTest::newRow("address prefix") << chosen(NodeRole::far, a.left(a.size() - 1)) << std::optional<QuarnelRoute>()
                                        << QList<NodeRole>{};
    }
    void rolesOfANode() {
        QFETCH(QuarnelRouteConstraint, constraint);
        QFETCH(std::optional<QuarnelRoute>, route);
        QFETCH(QList<NodeRole>, roles);
        QCOMPARE(nodeRoles(kBerlin.address, constraint, route), roles);
    }

    // Identifiers resolve in their own order; unknown ones are dropped.
    void nodesByIdentifier() {
        const QList<QuarnelNode> all{kBerlin, kParis, kRome};
        // The full list has b1 before r1 but the request has them the other way round, so the
        // result shows that the requested order wins. "gone" leaves no empty entry behind, hence
        // two results for three identifiers.
        const QList<QuarnelNode> found = nodesWithIds(all, {"r1", "gone", "b1"});
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].id, QStringLiteral("r1"));
        QCOMPARE(found[1].id, QStringLiteral("b1"));
        QVERIFY(nodesWithIds(all, {}).isEmpty());
    }

    void oneNode_data() {
        QTest::addColumn<QuarnelNode>("node");
        QTest::addColumn<QuarnelRouteConstraint>("constraint");
        QTest::addColumn<std::optional<QuarnelRoute>>("route");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("online");
        QTest::newRow("online, no role") << kBerlin << QuarnelRouteConstraint{} << std::optional<QuarnelRoute>()
                                         << QStringList{"Address: 198.51.100.11", "No role in the route", "Online"}
                                         << true;
        // Paris is the last address of the route, which makes it the Farnode, and it is inactive.
        // The role is shown although the node is offline.
        QTest::newRow("offline Farnode of the route")
            << kParis << QuarnelRouteConstraint{} << std::optional(route(kBerlin.address, kRome.address, kParis.address))
            << QStringList{"Address: 198.51.100.20", "Role in the route: Farnode", "Offline"} << false;
        // Rome is chosen as Pu1 while the route uses it as Master, so both names share one line,
        // separated by a comma.
        QTest::newRow("two roles")
            << kRome << chosen(NodeRole::pu1, kRome.address) << std::optional(route(kBerlin.address, kRome.address, kParis.address))
            << QStringList{"Address: 198.51.100.30", "Role in the route: Pu1, Master", "Online"} << true;
    }
    void oneNode() {
        QFETCH(QuarnelNode, node);
        QFETCH(QuarnelRouteConstraint, constraint);
        // QFETCH declares a local variable named after the column, so from here on it hides the
        // helper function route(), just as node hides node() above.
        QFETCH(std::optional<QuarnelRoute>, route);
        QFETCH(QStringList, lines);
        QFETCH(bool, online);
        // A list with a single node gives the detailed form: the country as heading and three
        // lines for address, role and status.
        const MapCardTexts card = mapCardTexts({node}, constraint, route);
        QVERIFY(!card.group);
        QCOMPARE(card.heading, node.country);
        QCOMPARE(card.accessibleName, QStringLiteral("Node details"));
        QStringList shown;
        for (const MapCardLine& line : card.lines) shown << line.text;
        // A mismatch ends the test here, so the indexes 0 to 2 used below are known to exist.
        QCOMPARE(shown, lines);
        // Only the status line carries the dot.
        QCOMPARE(card.lines[0].online, std::nullopt);
        QCOMPARE(card.lines[1].online, std::nullopt);
        QCOMPARE(card.lines[2].online, std::optional(online));
        // The description joins the heading and the lines with line breaks, so it holds everything
        // the card shows except the dot.
        QCOMPARE(card.description(), node.country + u'\n' + lines.join(u'\n'));
    }

    // A group lists every member in its order, each in short with a status dot.
    void groupListsItsMembers() {
        // The members are given in no sorted order and must come back in the same one. Berlin is
        // both chosen and used as Farnode, yet the role appears once. Rome fills two hops and gets
        // both names. Paris has no role, and its line leaves that part out, unlike the single
        // card, which says so in words.
        const MapCardTexts card = mapCardTexts({kRome, kBerlin, kParis}, chosen(NodeRole::far, kBerlin.address),
                                               std::optional(route(kRome.address, kRome.address, kBerlin.address)));
        QVERIFY(card.group);
        QCOMPARE(card.heading, QStringLiteral("3 nodes"));
        QCOMPARE(card.accessibleName, card.heading);
        QCOMPARE(card.lines, (QList<MapCardLine>{
                                 {"198.51.100.30 (Italy) · Pu1, Master · Online", true},
                                 {"198.51.100.11 (Germany) · Farnode · Online", true},
                                 {"198.51.100.20 (France) · Offline", false},
                             }));
        // An empty list is allowed and gives a card without lines.
        QVERIFY(mapCardTexts({}, {}, std::nullopt).lines.isEmpty());
    }

    // The card's own words follow the language; the service's texts and the
    // role names do not.
    void textsFollowTheLanguage_data() {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QString>("group");
        // The German and Italian status word equals the English one, so in these rows the other
        // lines and the group heading are what show that the language changed.
        QTest::newRow("de") << AppLocale::de
                            << QStringList{"Adresse: 198.51.100.20", "Rolle in der Route: Farnode", "Offline"}
                            << "2 Knoten";
        QTest::newRow("fr") << AppLocale::fr
                            << QStringList{"Adresse : 198.51.100.20", "Rôle dans la route : Farnode", "Hors ligne"}
                            << "2 nœuds";
        QTest::newRow("es") << AppLocale::es
                            << QStringList{"Dirección: 198.51.100.20", "Función en la ruta: Farnode", "Sin conexión"}
                            << "2 nodos";
        QTest::newRow("it") << AppLocale::it
                            << QStringList{"Indirizzo: 198.51.100.20", "Ruolo nel percorso: Farnode", "Offline"}
                            << "2 nodi";
    }
    void textsFollowTheLanguage() {
        QFETCH(AppLocale, locale);
        QFETCH(QStringList, node);
        QFETCH(QString, group);
        // The language has to be set before the texts are built, because the card holds finished
        // strings.
        LocaleSettings::instance().setLocale(locale);
        const MapCardTexts card = mapCardTexts({kParis}, chosen(NodeRole::far, kParis.address), std::nullopt);
        QStringList shown;
        for (const MapCardLine& line : card.lines) shown << line.text;
        QCOMPARE(shown, node);
        // The country comes from the node and stays "France" in every row, while the labels around
        // it change.
        QCOMPARE(card.heading, QStringLiteral("France"));
        // Two nodes are the smallest group, which makes the heading a count in the plural instead
        // of a country.
        QCOMPARE(mapCardTexts({kParis, kRome}, {}, std::nullopt).heading, group);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestMapCardTexts)
#include "test_map_card_texts.moc"
