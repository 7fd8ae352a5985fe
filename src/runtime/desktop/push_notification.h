#pragma once

#include <QString>

namespace quarnel {

// Desktop notifications for route status changes. Holds no state.
class PushNotificationSingleton {
public:
    // Starts the platform notifier without waiting for it; failures are ignored.
    // Title and message travel as separate arguments, never through a shell.
    void send(const QString& message) const;

    // Program and arguments used for a message; exposed for tests.
    static QString program();
    static QStringList arguments(const QString& message);
};

PushNotificationSingleton& PushNotification();

}  // namespace quarnel
