#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>

#include <optional>

namespace quarnel::test {

// A private session bus (its own dbus-daemon) for one test process.
class PrivateBus {
public:
    // Starts the daemon; address() is empty when it could not start.
    PrivateBus();
    ~PrivateBus();
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// The freedesktop appearance portal's Settings interface (version 2: ReadOne,
// and the SettingChanged signal), served on a bus for the colour scheme.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Serves the portal on `address` under its well-known name.
    FakePortal(const QString& address, uint scheme);
    ~FakePortal() override;
    bool isServing() const { return serving_; }

    uint scheme = 0;  // 0 no preference, 1 dark, 2 light
    // Sets the scheme and announces it as a desktop does.
    bool announce(uint value);
    bool announce(const QString& group, const QString& key, uint value);

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key);

private:
    std::optional<QDBusConnection> bus_;
    bool serving_ = false;
};

}  // namespace quarnel::test
