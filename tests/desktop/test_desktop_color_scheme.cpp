// The desktop's colour scheme over a real session bus: a private dbus-daemon
// and a small appearance portal served on it by the test.

#include "fake_portal.h"
#include "support/test_main.h"

#include "runtime/desktop/desktop_color_scheme.h"
#include "runtime/desktop/gtk_color_scheme.h"
#include "runtime/desktop/portal_color_scheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quarnel;
using Preference = DesktopColorScheme::Preference;
using quarnel::test::FakePortal;
using quarnel::test::PrivateBus;

// Makes both enums storable in a QVariant: the signal spy keeps a Preference as an argument, and
// the gtkStatements table has a Stated column.
Q_DECLARE_METATYPE(DesktopColorScheme::Preference)
Q_DECLARE_METATYPE(GtkColorScheme::Stated)

// A first-version portal: only Read, which wraps the value in a second variant.
class OldPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Unsigned because the portal's color-scheme value is an unsigned integer on the bus; the type
    // of this field decides the type that is sent.
    uint scheme = 0;
public slots:
    // The return type is one variant and the QDBusVariant inside it is the second, so a scheme of
    // 1 travels as variant(variant(1)). The namespace and key are ignored: whatever setting is
    // asked for, the scheme is the answer.
    QDBusVariant Read(const QString&, const QString&) { return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme))); }
};

// The cases share the private bus and the process environment, and their order matters:
// noBusStatesNothing runs before the cases that connect, and leaves the session bus address set
// for them.
class TestDesktopColorScheme : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> bus_;
    // No GTK statement unless a test makes one.
    QTemporaryDir config_;

private slots:
    // Cuts the run off from the user's own desktop: GTK_THEME is removed and the configuration
    // directory is an empty temporary one, so no theme set on the machine can decide a result. A
    // skip in this function skips the whole class, so a machine without dbus-daemon reports no
    // failures.
    void initTestCase() {
        qRegisterMetaType<DesktopColorScheme::Preference>();
        qunsetenv("GTK_THEME");
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        bus_ = std::make_unique<PrivateBus>();
        if (bus_->address().isEmpty()) QSKIP("dbus-daemon did not start");
    }
    // Ends the bus after the last case instead of leaving it to the destruction of the test
    // object.
    void cleanupTestCase() { bus_.reset(); }

    void portalValuesMeanSchemes() {
        QCOMPARE(DesktopColorScheme::fromPortalValue(0), Preference::none);
        QCOMPARE(DesktopColorScheme::fromPortalValue(1), Preference::dark);
        QCOMPARE(DesktopColorScheme::fromPortalValue(2), Preference::light);
        // A number outside the known ones reads as no preference, not as an error or as one of the
        // schemes.
        QCOMPARE(DesktopColorScheme::fromPortalValue(7), Preference::none);
    }

    // A null settingsFile means that no file is written at all. The variable is judged by its
    // text: a ":dark" variant or a dark theme name states dark, and another theme name states
    // light, not nothing.
    void gtkStatements_data() {
        QTest::addColumn<QByteArray>("gtkTheme");
        QTest::addColumn<QByteArray>("settingsFile");
        QTest::addColumn<GtkColorScheme::Stated>("stated");
        using S = GtkColorScheme::Stated;
        QTest::newRow("nothing") << QByteArray() << QByteArray() << S::nothing;
        QTest::newRow("variable, dark variant") << QByteArray("Adwaita:dark") << QByteArray() << S::dark;
        QTest::newRow("variable, dark theme") << QByteArray("Arc-Dark") << QByteArray() << S::dark;
        QTest::newRow("variable, light theme") << QByteArray("Adwaita") << QByteArray() << S::light;
        // The variable wins over the file, as in GTK.
        QTest::newRow("variable over file") << QByteArray("Adwaita")
                                            << QByteArray("[Settings]\ngtk-application-prefer-dark-theme=1\n") << S::light;
        // The preference is accepted as the word true here and as a number in the rows around it.
        QTest::newRow("file, prefers dark") << QByteArray() << QByteArray("[Settings]\ngtk-application-prefer-dark-theme=true\n")
                                            << S::dark;
        QTest::newRow("file, dark theme") << QByteArray() << QByteArray("[Settings]\ngtk-theme-name=Adwaita-dark\n") << S::dark;
        QTest::newRow("file, light theme")
            << QByteArray() << QByteArray("[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=0\n") << S::light;
        // A readable file that names neither a theme nor a dark preference says nothing, which
        // differs from stating light.
        QTest::newRow("file, other keys only") << QByteArray() << QByteArray("[Settings]\ngtk-font-name=Cantarell 11\n") << S::nothing;
        QTest::newRow("file, not ini") << QByteArray() << QByteArray("\x01\x02 garbage = =\n[") << S::nothing;
    }
    void gtkStatements() {
        QFETCH(QByteArray, gtkTheme);
        QFETCH(QByteArray, settingsFile);
        QFETCH(GtkColorScheme::Stated, stated);
        QTemporaryDir home;
        // Tests for null rather than empty, so that a row could also ask for a file without
        // content.
        if (!settingsFile.isNull()) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("gtk-3.0")));
            // The file object ends with this block, which closes it and flushes its bytes before
            // read() opens the same path.
            QFile file(home.path() + QStringLiteral("/gtk-3.0/settings.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settingsFile);
        }
        QCOMPARE(GtkColorScheme::read(gtkTheme, home.path()), stated);
    }

    // Without a known bus nothing is launched and nothing is stated. (First,
    // before the process has a session bus.)
    void noBusStatesNothing() {
        // Both ways of finding a bus have to be shut: the address variable, and the socket that is
        // commonly found in XDG_RUNTIME_DIR, which now names an empty directory.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        QVERIFY(!PortalColorScheme::sessionBus());
        DesktopColorScheme scheme;
        QCOMPARE(scheme.preference(), Preference::none);
        // The following cases find the private bus through this variable.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLocal8Bit());
    }

    void readsThePortalAndFollowsItsChanges() {
        FakePortal portal(bus_->address(), 1);
        QVERIFY(portal.isServing());
        DesktopColorScheme scheme;
        // Attached after construction and still in time for the first change, since the portal's
        // answer is only delivered once the event loop runs in the QTRY below.
        QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
        QTRY_COMPARE(scheme.preference(), Preference::dark);
        QCOMPARE(changed.count(), 1);

        QVERIFY(portal.announce(2));
        QTRY_COMPARE(scheme.preference(), Preference::light);
        // Another setting, or the same value again, changes nothing.
        QVERIFY(portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1));
        // Neither this repeated value nor the accent colour can be waited for, as nothing should
        // happen. The next announcement serves as the marker: signals from one sender arrive in
        // order, so once dark is seen, both have been handled.
        QVERIFY(portal.announce(2));
        QVERIFY(portal.announce(1));
        QTRY_COMPARE(scheme.preference(), Preference::dark);
        // Three changes: dark from the first read, light, and dark again. Had the accent colour or
        // the repeated 2 been reported, the count would be higher.
        QCOMPARE(changed.count(), 3);
        QVERIFY(portal.announce(0));
        QTRY_COMPARE(scheme.preference(), Preference::none);
        // The signal carries the new preference as its argument, so receivers need not ask for it.
        QCOMPARE(changed.last().first().value<Preference>(), Preference::none);
    }

    void readsAnOlderPortal() {
        OldPortal portal;
        portal.scheme = 1;
        // A separate named connection makes the portal a second party on the bus, so the call
        // really crosses it instead of staying within the client's own connection.
        QDBusConnection bus = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("old-portal"));
        // The object is registered before the service name, so whoever finds the name also finds
        // the object behind it.
        QVERIFY(bus.registerObject(QString::fromLatin1(PortalColorScheme::kPath), &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QString::fromLatin1(PortalColorScheme::kService)));
        DesktopColorScheme scheme;
        QTRY_COMPARE(scheme.preference(), Preference::dark);
        // Gives the name back and withdraws the object before the portal leaves scope; the next
        // case depends on nobody owning this name.
        bus.unregisterService(QString::fromLatin1(PortalColorScheme::kService));
        bus.unregisterObject(QString::fromLatin1(PortalColorScheme::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("old-portal"));
    }

    void busWithoutPortalStatesNothing() {
        DesktopColorScheme scheme;
        QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
        // The call fails at once (no such name on the bus); nothing arrives.
        QTest::qWait(300);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(scheme.preference(), Preference::none);
    }

    // Without a portal what GTK is told stands; a portal that states a scheme
    // wins over it, and one that states none gives it back.
    void gtkStandsWherePortalIsSilent() {
        // GTK states dark throughout this case, so each light result must come from the portal.
        // The first block runs without a bus, the second with a portal that states light.
        qputenv("GTK_THEME", "Adwaita:dark");
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QTemporaryDir runtime;
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        {
            DesktopColorScheme scheme;
            // Compared at once, without the event loop: what GTK states is already known when the
            // constructor returns.
            QCOMPARE(scheme.preference(), Preference::dark);
        }
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLocal8Bit());
        {
            FakePortal portal(bus_->address(), 2);
            QVERIFY(portal.isServing());
            DesktopColorScheme scheme;
            // The portal has been asked but its answer is not yet delivered, so GTK's dark shows
            // first and light replaces it a moment later.
            QCOMPARE(scheme.preference(), Preference::dark);
            QTRY_COMPARE(scheme.preference(), Preference::light);
            // 0 means no preference. The result is GTK's dark again and not none, so GTK's
            // statement has to outlast the time in which the portal overrides it.
            QVERIFY(portal.announce(0));
            QTRY_COMPARE(scheme.preference(), Preference::dark);
        }
        qunsetenv("GTK_THEME");
        // An unset variable and an empty one differ to readers of the environment, so an address
        // that was missing is removed again and not set to an empty text.
        if (bus.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestDesktopColorScheme)
#include "test_desktop_color_scheme.moc"
