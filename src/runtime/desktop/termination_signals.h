#pragma once

#include <QObject>

namespace quarnel {

// Turns a request from outside to end the process (SIGTERM and SIGINT on
// Linux; Ctrl+C, Ctrl+Break and console close on Windows) into a signal on
// the UI thread, so it can run the same close sequence as the window's
// close button instead of dying with routes up. On Linux it also ignores
// SIGPIPE: a write to a closed standard output or socket then fails instead
// of ending the process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers once; later calls return the same object.
    static TerminationSignals& install();

Q_SIGNALS:
    // Emitted on the UI thread for each request.
    void requested(int signalNumber);

private:
    TerminationSignals();
    void deliver(int signalNumber);
};

}  // namespace quarnel
