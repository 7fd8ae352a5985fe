// What a service card shows for each combination of online state and tunnel status.

#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "ui/screens/veiled_service/service_card_rules.h"

#include <QTest>

using namespace quarnel;
using S = UserRouteStatus;
using I = QNStatusIndicatorState;
using B = QNButtonType;

// Lets the status, indicator and button types serve as column types in the table of
// cardState_data. Each row there gives the two inputs, online and status, followed by what
// serviceCardState must return for them.
Q_DECLARE_METATYPE(quarnel::UserRouteStatus)
Q_DECLARE_METATYPE(quarnel::QNStatusIndicatorState)
Q_DECLARE_METATYPE(quarnel::QNButtonType)

class TestServiceCardRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts are spelled in English and the locale is shared by the whole process, so
    // it is fixed before the first test.
    void initTestCase() { LocaleSettings::instance().setLocale(AppLocale::en); }

    // Values are streamed in this column order: two inputs, then the status row, the connect
    // button and the open button.
    void cardState_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<S>("status");
        QTest::addColumn<I>("indicator");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("connectLabel");
        QTest::addColumn<B>("connectType");
        QTest::addColumn<bool>("connectEnabled");
        QTest::addColumn<B>("openType");
        QTest::addColumn<bool>("openEnabled");

        // Online.
        QTest::newRow("online idle") << true << S::ROUTE_INACTIVE << I::inactive << "Disconnected" << "Connect"
                                     << B::primary << true << B::secondary << false;
        // Starting does not disable the connect button, but there is nothing to open yet.
        QTest::newRow("online starting") << true << S::PENDING_START << I::loading << "Connecting..."
                                         << "Connecting..." << B::secondary << true << B::secondary << false;
        // Only an active tunnel turns the open button on. It then takes over the primary style,
        // and the connect button, now "Disconnect", becomes secondary.
        QTest::newRow("online connected") << true << S::ROUTE_ACTIVE << I::active << "Connected" << "Disconnect"
                                          << B::secondary << true << B::primary << true;
        // The connect button stays enabled while stopping. This differs from routeStatusView on
        // the privacy access screen, which disables it for the same status.
        QTest::newRow("online stopping") << true << S::PENDING_STOP << I::loading << "Disconnecting..."
                                         << "Disconnecting..." << B::secondary << true << B::secondary << false;
        QTest::newRow("online reconnecting") << true << S::RECONNECTING << I::loading << "Reconnecting..."
                                             << "Disconnect" << B::secondary << true << B::secondary << false;
        // Both reconnecting statuses must give the same card. Opening is off until the tunnel is
        // active again.
        QTest::newRow("online reconnecting, kill switch")
            << true << S::RECONNECTING_WITH_KILLSW << I::loading << "Reconnecting..." << "Disconnect" << B::secondary
            << true << B::secondary << false;
        // Offline: the status row reads "Offline" whatever the tunnel does, but a
        // running tunnel can still be stopped and opened.
        QTest::newRow("offline idle") << false << S::ROUTE_INACTIVE << I::inactive << "Offline" << "Connect"
                                      << B::primary << false << B::secondary << false;
        // Being offline disables the connect button only for an idle tunnel. One that is already
        // starting keeps it enabled, with the same label as online.
        QTest::newRow("offline starting") << false << S::PENDING_START << I::loading << "Offline" << "Connecting..."
                                          << B::secondary << true << B::secondary << false;
        // Apart from the status text, the expected values are the same as for an online connected
        // service.
        QTest::newRow("offline connected") << false << S::ROUTE_ACTIVE << I::active << "Offline" << "Disconnect"
                                           << B::secondary << true << B::primary << true;
        QTest::newRow("offline stopping") << false << S::PENDING_STOP << I::loading << "Offline"
                                          << "Disconnecting..." << B::secondary << true << B::secondary << false;
    }

    void cardState() {
        QFETCH(bool, online);
        QFETCH(S, status);
        QFETCH(I, indicator);
        QFETCH(QString, statusText);
        QFETCH(QString, connectLabel);
        QFETCH(B, connectType);
        QFETCH(bool, connectEnabled);
        QFETCH(B, openType);
        QFETCH(bool, openEnabled);

        // The rule is a plain function of the two inputs, so no card widget is needed.
        const ServiceCardState s = serviceCardState(online, status);
        QCOMPARE(s.online, online);
        QCOMPARE(s.statusText, statusText);
        // The indicator column is compared for online rows only. Its values in the offline rows
        // are there to fill the column and are not checked.
        if (online) QCOMPARE(s.indicator, indicator);
        QCOMPARE(s.connectLabel, connectLabel);
        QCOMPARE(s.connectType, connectType);
        QCOMPARE(s.connectEnabled, connectEnabled);
        QCOMPARE(s.openType, openType);
        QCOMPARE(s.openEnabled, openEnabled);
        // Exactly one of the three facts holds.
        QCOMPARE(int(s.connected) + int(s.idle) + int(s.busy), 1);
        // Together with the sum above, these two lines also settle busy: for PENDING_STOP,
        // connected and idle are both 0, so busy must be 1.
        QCOMPARE(s.connected, status == S::ROUTE_ACTIVE);
        QCOMPARE(s.idle, status == S::ROUTE_INACTIVE);
    }

    // Routes are looked up by the key they are stored under. The route's own id, 7 here, plays no
    // part in the lookup.
    void routeStatusOfAnAccess() {
        QMap<QString, QuarnelRoute> routes;
        QuarnelRoute stopping;
        stopping.id = 7;
        stopping.status = S::PENDING_STOP;
        routes.insert(QStringLiteral("svc-a"), stopping);
        QCOMPARE(serviceRouteStatus(routes, QStringLiteral("svc-a")), S::PENDING_STOP);
        // No tunnel in the table counts as inactive.
        QCOMPARE(serviceRouteStatus(routes, QStringLiteral("svc-b")), S::ROUTE_INACTIVE);
        // An empty table with a null key is valid input too, and gives the same answer as an
        // unknown key.
        QCOMPARE(serviceRouteStatus({}, QString()), S::ROUTE_INACTIVE);
    }

    // Texts are chosen when serviceCardState is called, so a state has to be computed again after
    // a language change.
    void textsFollowTheLanguage() {
        LocaleSettings::instance().setLocale(AppLocale::de);
        const ServiceCardState s = serviceCardState(true, S::ROUTE_INACTIVE);
        QCOMPARE(s.statusText, QStringLiteral("Getrennt"));
        QCOMPARE(s.connectLabel, QStringLiteral("Verbinden"));
        // The locale outlives this test, so English, which the other tests here expect, is put
        // back.
        LocaleSettings::instance().setLocale(AppLocale::en);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestServiceCardRules)
#include "test_service_card_rules.moc"
