#pragma once

#include <QString>

namespace quarnel {

// Desktop notifications for route status changes. Holds no state.
class PushNotificationSingleton {
public:
    // Starts the platform notifier without waiting for it. Its output is
    // dropped; a notifier that cannot start, or (Linux) finds no notification
    // service, is logged once per process and otherwise ignored. Title and
    // message travel as separate arguments, never through a shell.
    void send(const QString& message) const;

    // Program and arguments used for a message; exposed for tests.
    static QString program();
    static QStringList arguments(const QString& message);
};

PushNotificationSingleton& PushNotification();

}  // namespace quarnel
