#pragma once

#include "state/view_hooks.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace quarnel {

// Connects to the service, chooses the first screen, shows why start-up
// cannot proceed, and starts over after the service was unreachable or lost.
class QuarnelApplication : public QObject {
    Q_OBJECT
public:
    static QuarnelApplication& instance();

    static constexpr std::chrono::milliseconds kRebootDelay{5000};

    QCoro::Task<void> boot(AppShell* element);
    void reboot();
    // What a reboot does before booting: every state object reset, in order.
    static void resetState();
    void delayedReboot();
    void setAppCrash();

    AppShell* element() const { return element_; }
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    bool rebootPending() const { return rebootPending_; }
    // Drops a scheduled reboot.
    void cancelDelayedReboot();
    // The window is closing: drop a scheduled reboot and schedule none again,
    // whatever the link does on the way out.
    void shutDown();
    bool shuttingDown() const { return shuttingDown_; }

    static QString cannotConnectText();

Q_SIGNALS:
    // A boot reached the service and chose the sign-in or the privacy screen.
    void booted();

private:
    QuarnelApplication();

    AppShell* element_ = nullptr;
    Scheduler scheduler_;
    bool rebootPending_ = false;
    bool shuttingDown_ = false;
    int rebootGeneration_ = 0;
};

}  // namespace quarnel
