// The privacy access screen's rules on plain values.

#include "support/test_main.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

#include <QTest>

using namespace quarnel;

// QTest keeps each table column as a typed value, so the types used in addColumn and QFETCH are
// made known to Qt's meta-type system here. A slot named x_data fills the table, and QTest then
// runs slot x once per row. QTEST compares a result with the column of the given name in the
// current row.
Q_DECLARE_METATYPE(UserRouteStatus)
Q_DECLARE_METATYPE(QNStatusIndicatorState)
Q_DECLARE_METATYPE(QNButtonType)
Q_DECLARE_METATYPE(QuarnelNodeConstraint)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(RouteLoss)

namespace {

using Ip = std::optional<QString>;

// With neither member set, the constraint asks for no particular node, which the rules show as
// "Automatic".
QuarnelNodeConstraint automatic() { return {}; }
// The initializers are positional, country first and address second. The helpers here set at most
// one of the two.
QuarnelNodeConstraint byCountry(const QString& c) { return {c, std::nullopt}; }
QuarnelNodeConstraint byIp(const QString& ip) { return {std::nullopt, ip}; }

// Two known nodes; any other address is unlisted.
QString countryOf(const QString& ip) {
    // Stands in for the node list as the lookup handed to the rules. It gives "unknown" and not an
    // empty string for other addresses, so a row can tell a failed lookup from no lookup at all.
    if (ip == QLatin1String("10.0.0.1")) return QStringLiteral("Germany");
    if (ip == QLatin1String("10.0.0.2")) return QStringLiteral("Japan");
    return QStringLiteral("unknown");
}

}  // namespace

class TestVeiledAccessTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row must stream its values in the order of these columns, with matching types. A plain
    // string literal is stored as a QString, so it fits the text columns.
    void statusView_data() {
        QTest::addColumn<UserRouteStatus>("status");
        QTest::addColumn<QNStatusIndicatorState>("indicator");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QNButtonType>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("locked");
        using S = UserRouteStatus;
        using I = QNStatusIndicatorState;
        const auto P = QNButtonType::primary, Sec = QNButtonType::secondary;
        // The button stays enabled while connecting, although its label only reports progress.
        QTest::newRow("pending start") << S::PENDING_START << I::loading << "Connecting..." << "Connecting..." << Sec
                                       << true << true;
        QTest::newRow("active") << S::ROUTE_ACTIVE << I::active << "Connected" << "Disconnect" << Sec << true << true;
        // The one status whose button is disabled: a stop already under way cannot be pressed
        // again on this screen.
        QTest::newRow("pending stop") << S::PENDING_STOP << I::loading << "Disconnecting..." << "Disconnecting..."
                                      << Sec << false << true;
        // The one status that leaves the route unlocked, and the one with a primary button.
        QTest::newRow("inactive") << S::ROUTE_INACTIVE << I::inactive << "Disconnected" << "Connect" << P << true
                                  << false;
        // Unlike the two pending statuses, reconnecting keeps "Disconnect" on the button while the
        // status word shows progress. The kill switch variant must give the same view.
        QTest::newRow("reconnecting") << S::RECONNECTING << I::loading << "Reconnecting..." << "Disconnect" << Sec
                                      << true << true;
        QTest::newRow("reconnecting, kill switch")
            << S::RECONNECTING_WITH_KILLSW << I::loading << "Reconnecting..." << "Disconnect" << Sec << true << true;
    }
    void statusView() {
        QFETCH(UserRouteStatus, status);
        // One call yields everything that is drawn for the status. The lock is a separate
        // function, checked below against the same row.
        const RouteStatusView v = routeStatusView(status);
        QTEST(v.indicator, "indicator");
        QTEST(v.statusWord, "word");
        QTEST(v.connectLabel, "label");
        QTEST(v.connectType, "type");
        QTEST(v.connectEnabled, "enabled");
        QTEST(isRouteLocked(status), "locked");
    }

    // Covers the order of sources: the connected address, then the chosen country, then the
    // country of the chosen address, and "Automatic" when none is set.
    void displayedCountry_data() {
        QTest::addColumn<Ip>("connected");
        QTest::addColumn<QuarnelNodeConstraint>("far");
        QTest::addColumn<QString>("country");
        QTest::newRow("automatic") << Ip() << automatic() << "Automatic";
        QTest::newRow("country chosen") << Ip() << byCountry("France") << "France";
        QTest::newRow("address chosen") << Ip() << byIp("10.0.0.2") << "Japan";
        QTest::newRow("unlisted address chosen") << Ip() << byIp("10.9.9.9") << "unknown";
        // The route's own Farnode wins over what was asked for.
        QTest::newRow("route over country") << Ip("10.0.0.1") << byCountry("France") << "Germany";
        QTest::newRow("route over address") << Ip("10.0.0.1") << byIp("10.0.0.2") << "Germany";
        // A connected address that the lookup does not know still wins. The result is the lookup's
        // "unknown", not a fall back to "Automatic".
        QTest::newRow("route on unlisted node") << Ip("10.7.7.7") << automatic() << "unknown";
    }
    void displayedCountry() {
        QFETCH(Ip, connected);
        QFETCH(QuarnelNodeConstraint, far);
        // The lookup is passed in as a function, so the rule needs no node list or application
        // state.
        QTEST(displayedFarnodeCountry(connected, far, countryOf), "country");
    }

    // The block has two forms: the selected target while the route is not active, and the public
    // IP once it is. The country is "C" throughout, since the caller supplies it and the block
    // does not work it out.
    void addressBlock_data() {
        QTest::addColumn<UserRouteStatus>("status");
        QTest::addColumn<QuarnelNodeConstraint>("far");
        QTest::addColumn<Ip>("connected");
        QTest::addColumn<QString>("text");
        using S = UserRouteStatus;
        QTest::newRow("inactive, automatic")
            << S::ROUTE_INACTIVE << automatic() << Ip() << "Selected target Farnode:\nIP: Automatic - Country: C";
        // A chosen country fixes no address, so the IP part still reads "Automatic". "France" does
        // not appear, because the country text comes from the separate argument.
        QTest::newRow("inactive, country") << S::ROUTE_INACTIVE << byCountry("France") << Ip()
                                           << "Selected target Farnode:\nIP: Automatic - Country: C";
        QTest::newRow("inactive, address") << S::ROUTE_INACTIVE << byIp("10.0.0.2") << Ip()
                                           << "Selected target Farnode:\nIP: 10.0.0.2 - Country: C";
        // Before it is active the route's address is not shown, only the choice.
        QTest::newRow("connecting") << S::PENDING_START << automatic() << Ip("10.0.0.1")
                                    << "Selected target Farnode:\nIP: Automatic - Country: C";
        QTest::newRow("active, automatic") << S::ROUTE_ACTIVE << automatic() << Ip("10.0.0.1")
                                           << "Your public IP is: 10.0.0.1\nCountry: C";
        QTest::newRow("active, address chosen") << S::ROUTE_ACTIVE << byIp("10.0.0.2") << Ip("10.0.0.1")
                                                << "Your public IP is: 10.0.0.2\nCountry: C";
        // With neither a chosen nor a connected address, the active form also falls back to
        // "Automatic".
        QTest::newRow("active, no Farnode address")
            << S::ROUTE_ACTIVE << byCountry("France") << Ip() << "Your public IP is: Automatic\nCountry: C";
    }
    void addressBlock() {
        QFETCH(UserRouteStatus, status);
        QFETCH(QuarnelNodeConstraint, far);
        QFETCH(Ip, connected);
        // The quarnel:: prefix is needed: inside this class the plain name addressBlock finds the
        // test slot, which hides the free function.
        const AddressBlock block = quarnel::addressBlock(status, far, connected, QStringLiteral("C"));
        QTEST(block.plainText(), "text");
        // The country is a part of its own: it is shown in bold.
        QCOMPARE(block.country, QStringLiteral("C"));
    }

    // A country or automatic choice may be followed by the node in use, while an address choice is
    // followed by its country.
    void nodeDisplay_data() {
        QTest::addColumn<QuarnelNodeConstraint>("constraint");
        QTest::addColumn<Ip>("connected");
        QTest::addColumn<QString>("text");
        // The trailing space is part of the result when there is no "(Current: ...)" part, so
        // trimming the expected text would fail the comparison.
        QTest::newRow("automatic") << automatic() << Ip() << "Automatic ";
        QTest::newRow("automatic, route uses a node")
            << automatic() << Ip("10.0.0.1") << "Automatic (Current: 10.0.0.1)";
        QTest::newRow("country") << byCountry("Japan") << Ip() << "Japan ";
        QTest::newRow("country, route uses a node") << byCountry("Japan") << Ip("10.0.0.2")
                                                    << "Japan (Current: 10.0.0.2)";
        QTest::newRow("address") << byIp("10.0.0.1") << Ip() << "10.0.0.1 (Germany)";
        // A connected address adds nothing when the choice is itself an address, so this text
        // equals that of the row above.
        QTest::newRow("address, no current part") << byIp("10.0.0.1") << Ip("10.0.0.1") << "10.0.0.1 (Germany)";
        QTest::newRow("unlisted address") << byIp("10.3.3.3") << Ip() << "10.3.3.3 (unknown)";
    }
    void nodeDisplay() {
        QFETCH(QuarnelNodeConstraint, constraint);
        QFETCH(Ip, connected);
        QTEST(nodeDisplayConstraint(constraint, connected, countryOf), "text");
    }

    void nodeEntryAndTitles() {
        QuarnelNode node;
        node.address = QStringLiteral("10.0.0.2");
        node.country = QStringLiteral("Japan");
        QCOMPARE(nodeEntryText(node), QStringLiteral("10.0.0.2 (Japan)"));
        // An entry chosen by address reads the same on its button afterwards.
        QCOMPARE(nodeDisplayConstraint(byIp(node.address), Ip(), countryOf), nodeEntryText(node));

        // Titles are matched to kNodeRoles by index, so this list must keep the order of the
        // roles. The loop runs to the length of this list, so a new role is covered only once its
        // title is added here.
        const QStringList titles{"Select Pu1 Node", "Select Pu2 Node", "Select Slave Node", "Select Master Node",
                                 "Select Farnode"};
        for (qsizetype i = 0; i < titles.size(); ++i) QCOMPARE(nodeSelectTitle(kNodeRoles[i]), titles[i]);
    }

    // The column holds an optional, so "no message" is a missing value and differs from an empty
    // string.
    void routeLoss_data() {
        QTest::addColumn<RouteLoss>("loss");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("none") << RouteLoss::none << std::optional<QString>();
        // The text is wrapped explicitly because a bare literal would be stored as a QString and
        // not match the column's type.
        QTest::newRow("restart") << RouteLoss::serviceRestarted
                                 << std::optional<QString>("The service restarted and closed your Veiled Access connection.");
        QTest::newRow("link lost") << RouteLoss::linkLost
                                   << std::optional<QString>(
                                          "The link to the service was lost, and your Veiled Access connection has closed.");
        QTest::newRow("route lost") << RouteLoss::routeLost
                                    << std::optional<QString>("Your Veiled Access connection was lost and has closed.");
    }
    void routeLoss() {
        QFETCH(RouteLoss, loss);
        QTEST(routeLossText(loss), "text");
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included after it.
QUARNEL_TEST_GUILESS_MAIN(TestVeiledAccessTexts)
#include "test_veiled_access_texts.moc"
