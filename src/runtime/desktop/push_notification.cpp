#include "runtime/desktop/push_notification.h"

#include "config/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace quarnel {

namespace {
QString title() { return QString::fromStdString(Config::productName()); }
}  // namespace

QString PushNotificationSingleton::program() {
#ifdef _WIN32
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("notifu.exe"));
#else
    return QStringLiteral("notify-send");
#endif
}

QStringList PushNotificationSingleton::arguments(const QString& message) {
#ifdef _WIN32
    return {QStringLiteral("/p"), title(), QStringLiteral("/m"), message};
#else
    return {title(), message};
#endif
}

void PushNotificationSingleton::send(const QString& message) const {
    // startDetached does not wait for the program; a missing notifier just drops the message.
    QProcess::startDetached(program(), arguments(message));
}

PushNotificationSingleton& PushNotification() {
    static PushNotificationSingleton instance;
    return instance;
}

}  // namespace quarnel
