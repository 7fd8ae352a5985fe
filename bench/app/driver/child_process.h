#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace quarnel::bench {

// A child program driven over its standard input; it answers with lines on
// its standard output. Its standard error is dropped.
class ChildProcess {
public:
    ChildProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // CLOCK_MONOTONIC just before the child was started.
    qint64 startNs() const { return startNs_; }
    qint64 pid() const { return process_.processId(); }

    // The next output line that starts with `prefix` (others are skipped);
    // empty when the child ends or `timeoutMs` passes first.
    QByteArray waitForLine(const QByteArray& prefix, int timeoutMs = 60000);
    void send(const QByteArray& line);
    // Sends `line` and returns the rest of the answer line that starts with `prefix`.
    QByteArray request(const QByteArray& line, const QByteArray& prefix);
    // Sends `quitCommand`, then waits for the end (killing after a while).
    void finish(const QByteArray& quitCommand);
    // SIGTERM, then waits for the end (killing after a while).
    void terminate();

private:
    void waitForEnd();

    QProcess process_;
    qint64 startNs_ = 0;
};

}  // namespace quarnel::bench
