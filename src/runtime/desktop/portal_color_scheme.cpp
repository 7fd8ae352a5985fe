/*
 * Asks the desktop portal over D-Bus for its colour scheme and hands the number to one callback.
 * The constructor subscribes to the change signal, then sends an asynchronous read; both answers
 * pass through schemeValue before they reach report_. A failed read or a value that is no number
 * makes no callback, so the owner needs a default of its own until one comes.
 */
#include "runtime/desktop/portal_color_scheme.h"

#include "runtime/logger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace quarnel {

namespace {

// The value inside however many variants hold it: Read (the portal's first
// version) answers with a variant in a variant, ReadOne and the signal with one.
QVariant unwrapped(QVariant value) {
    // A variant holding a variant holding 1 takes two turns and leaves the plain 1; a value that
    // is not wrapped passes straight through.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<uint> schemeValue(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    // toUInt also gives 0 on failure, and 0 is a real scheme, so only ok tells the two apart.
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

}  // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, std::function<void(uint)> report, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), report_(std::move(report)) {
    // Subscribed before the read goes out, so a change made while the reply is under way is not
    // missed. SLOT is matched as text at run time: renaming settingChanged or changing its
    // parameter still compiles but breaks the link.
    if (!bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                      QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage))))
        logger().w(QStringLiteral("Cannot follow the desktop's colour scheme: ") + bus_.lastError().message());
    read("ReadOne");
}

std::optional<QDBusConnection> PortalColorScheme::sessionBus() {
    // A set address is final: when that bus cannot be reached, the socket in XDG_RUNTIME_DIR is
    // not tried.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) return bus;
        return std::nullopt;
    }
    // A desktop session started by the service manager has its bus here.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))) return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus"),
                                                        QStringLiteral("quarnel-session"));
    if (bus.isConnected()) return bus;
    return std::nullopt;
}

void PortalColorScheme::read(const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QString::fromLatin1(method));
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // Only ReadOne may fall back. UnknownMethod on Read is logged and ends there, so the two calls
    // cannot loop.
    const bool first = qstrcmp(method, "ReadOne") == 0;
    // With this object as the context, destroying it drops the handler, and report_ is not called
    // afterwards.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, first] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            // An older portal knows only Read; no portal at all is no preference.
            if (first && reply.error().type() == QDBusError::UnknownMethod) {
                read("Read");
                return;
            }
            logger().d(QStringLiteral("No desktop colour scheme: ") + reply.error().message());
            return;
        }
        if (const std::optional<uint> scheme = schemeValue(QVariant::fromValue(reply.value()))) report_(*scheme);
    });
}

void PortalColorScheme::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();  // namespace, key, value
    // The signal covers other portal settings too. The count is tested first, which keeps the
    // indexing in range.
    if (args.size() != 3 || args[0].toString() != QLatin1String(kNamespace) || args[1].toString() != QLatin1String(kKey))
        return;
    if (const std::optional<uint> scheme = schemeValue(args[2])) report_(*scheme);
}

}  // namespace quarnel

#include "moc_portal_color_scheme.cpp"
