#include "runtime/desktop/push_notification.h"

#include "config/config.h"
#include "runtime/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace quarnel {

namespace {

QString title() { return QString::fromStdString(Config::productName()); }

// Said once per process: a desktop without notifications stays so, and a
// line at every status change would fill the log.
void noteOnce(bool& said, const QString& why) {
    if (said) return;
    said = true;
    logger().i(QStringLiteral("Desktop notifications are not shown: ") + why);
}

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
    // Not waited for: the process reports its end later, and whatever it
    // prints goes nowhere, never into the application's log. One still
    // running when the application ends goes with it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program());
    process->setArguments(arguments(message));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        static bool said = false;
        if (error == QProcess::FailedToStart) {
            noteOnce(said, process->program() + QStringLiteral(" cannot be started"));
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
#ifndef _WIN32
        // notify-send fails when no notification service runs on the session bus.
        static bool said = false;
        if (status == QProcess::NormalExit && code != 0)
            noteOnce(said, QStringLiteral("%1 ended with code %2 (no notification service?)").arg(process->program()).arg(code));
#else
        // notifu's exit code tells how the balloon ended, not a failure.
        Q_UNUSED(code);
        Q_UNUSED(status);
#endif
        process->deleteLater();
    });
    process->start();
}

PushNotificationSingleton& PushNotification() {
    static PushNotificationSingleton instance;
    return instance;
}

}  // namespace quarnel
