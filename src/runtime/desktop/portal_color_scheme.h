#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <optional>

namespace quarnel {

// The freedesktop appearance portal's "color-scheme" (Linux): read once
// without waiting, then followed through the portal's SettingChanged signal.
// `report` gets the portal's value (0 no preference, 1 dark, 2 light).
class PortalColorScheme : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    PortalColorScheme(QDBusConnection bus, std::function<void(uint)> report, QObject* parent = nullptr);

    // The session bus when one is known (its address in the environment, or
    // the user's bus socket in XDG_RUNTIME_DIR); never launches one.
    static std::optional<QDBusConnection> sessionBus();

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void read(const char* method);

    QDBusConnection bus_;
    std::function<void(uint)> report_;
};

}  // namespace quarnel
