#pragma once

#include "state/view_hooks.h"

#include <QDeadlineTimer>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quarnel {

class AppState;

// How a close ended for the user's routes.
enum class CloseOutcome {
    routesStopped,  // the service took the stop of every route (or had none)
    noService,      // no link to ask: what the service still runs is unknown
    stopFailed,     // the service refused a stop
    timedOut,       // no answer in time: a route may still run
};

// Connects to the service, chooses the first screen, shows why start-up
// cannot proceed, and starts over after the service was unreachable or lost.
class QuarnelApplication : public QObject {
    Q_OBJECT
public:
    explicit QuarnelApplication(AppState& state);

    static constexpr std::chrono::milliseconds kRebootDelay{5000};

    QCoro::Task<void> boot(AppShell* element);
    void reboot();
    void delayedReboot();
    void setAppCrash();

    AppShell* element() const { return element_; }
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    bool rebootPending() const { return rebootPending_; }
    // When the next try to reach the service is due, while one is scheduled.
    std::optional<QDeadlineTimer> nextTry() const { return nextTry_; }
    // A try after a failed or lost link is under way (the boot of a reboot).
    bool retrying() const { return retrying_; }
    // Drops a scheduled reboot.
    void cancelDelayedReboot();
    // The window is closing: drop a scheduled reboot and schedule none again,
    // whatever the link does on the way out.
    void shutDown();
    bool shuttingDown() const { return shuttingDown_; }

    // The longest a close waits for starts to answer and routes to stop.
    static constexpr std::chrono::milliseconds kCloseLimit{10000};
    // The longest it then waits for the link to end.
    static constexpr std::chrono::milliseconds kStopLinkLimit{2000};

    // The close sequence, once however often it is asked for: no new start
    // goes out, starts already sent get their answer, every route of the
    // user is stopped, then the link. Bounded by kCloseLimit and
    // kStopLinkLimit; past them it logs what may still run and ends anyway.
    // A later call waits for the first one's outcome.
    QCoro::Task<CloseOutcome> close();
    bool closing() const { return closeStarted_; }
    // Set once the close has ended.
    std::optional<CloseOutcome> closeOutcome() const { return closeOutcome_; }

    static QString cannotConnectText();
    // How the service's requests to open an address (the sign-up page) are
    // opened; true when handed over.
    void setUrlOpener(std::function<bool(const QString& url)> opener);

Q_SIGNALS:
    // nextTry() or retrying() changed.
    void changed();
    // The close has ended (closeOutcome() is set).
    void closeFinished();
    // A boot reached the service and chose the sign-in or the privacy screen.
    void booted();

private:
    AppState& state_;
    void resetProviders();
    void setRetrying(bool value);
    QCoro::Task<CloseOutcome> runClose();
    // Names what may still run after a close that ran out of time.
    void logWhatMayStillRun() const;

    AppShell* element_ = nullptr;
    Scheduler scheduler_;
    bool rebootPending_ = false;
    bool shuttingDown_ = false;
    bool closeStarted_ = false;
    std::optional<CloseOutcome> closeOutcome_;
    int rebootGeneration_ = 0;
    std::optional<QDeadlineTimer> nextTry_;
    bool retrying_ = false;
};

}  // namespace quarnel
