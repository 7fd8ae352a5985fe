/*
 * Plays the desktop's settings portal on a bus of the test's own. PrivateBus launches a
 * dbus-daemon and reads the address it prints; a FakePortal connects to that address, exports its
 * slots and claims the portal's name. ReadOne then answers from the public scheme field, which the
 * one-argument announce updates before it sends the signal, so a client that asks again on the
 * signal gets the new value.
 */
#include "fake_portal.h"

#include <QDBusMessage>

namespace quarnel::test {

namespace {
constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
}  // namespace

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    // Up to 50 rounds of 100 ms, about five seconds; a line that is only partly in does not end
    // the wait.
    for (int i = 0; i < 50 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished(3000);
}

FakePortal::FakePortal(const QString& address, uint value) : scheme(value) {
    static int n = 0;
    // Qt keeps bus connections by name, so the counter gives each portal in the process its own,
    // fake-portal-1 and then fake-portal-2.
    bus_ = QDBusConnection::connectToBus(address, QStringLiteral("fake-portal-%1").arg(++n));
    // The object goes up before the name is claimed, so a client that sees the name can already
    // call it.
    serving_ = bus_->isConnected() &&
               bus_->registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAllSlots) &&
               bus_->registerService(QString::fromLatin1(kService));
}

FakePortal::~FakePortal() {
    bus_->unregisterService(QString::fromLatin1(kService));
    bus_->unregisterObject(QString::fromLatin1(kPath));
    QDBusConnection::disconnectFromBus(bus_->name());
}

bool FakePortal::announce(uint value) {
    scheme = value;
    return announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), value);
}

// Leaves scheme as it is, so a test can announce some other setting without changing what ReadOne
// answers.
bool FakePortal::announce(const QString& group, const QString& key, uint value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"));
    // The inner QDBusVariant makes the third argument a D-Bus variant; a bare uint would change
    // the signal's signature.
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    return bus_->send(signal);
}

QDBusVariant FakePortal::ReadOne(const QString& group, const QString& key) {
    if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
        // The error reply has already gone out, so this value is not sent.
        return {};
    }
    return QDBusVariant(scheme);
}

}  // namespace quarnel::test

#include "moc_fake_portal.cpp"
