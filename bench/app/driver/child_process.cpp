/*
 * Drives one child process through blocking calls, with no event loop needed. The constructor
 * notes the time and starts the program; commands then go out through send() and answers come back
 * through waitForLine(), which consumes output in order, so a skipped line is gone for later
 * calls. finish() and terminate() both end in waitForEnd().
 */
#include "driver/child_process.h"

#include "probe/monotonic_clock.h"

#include <QDeadlineTimer>
#include <QTextStream>

namespace quarnel::bench {

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    process_.setStandardErrorFile(QProcess::nullDevice());
    startNs_ = monotonicNs();
    process_.start(program, arguments);
    // After a failed start the state is NotRunning, so waitForLine() returns empty at once.
    if (!process_.waitForStarted()) QTextStream(stderr) << "cannot start " << program << "\n";
}

ChildProcess::~ChildProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

QByteArray ChildProcess::waitForLine(const QByteArray& prefix, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith(prefix)) return line;
        }
        // Checked after the buffered lines are drained, so the last answer of a child that has
        // just ended is still found.
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return {};
        // At least 1 ms: the remaining time may have reached 0 since the check.
        process_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

void ChildProcess::send(const QByteArray& line) {
    process_.write(line + '\n');
    while (process_.bytesToWrite() > 0 && process_.waitForBytesWritten()) {
    }
}

QByteArray ChildProcess::request(const QByteArray& line, const QByteArray& prefix) {
    send(line);
    return waitForLine(prefix).mid(prefix.size()).trimmed();
}

void ChildProcess::finish(const QByteArray& quitCommand) {
    if (process_.state() == QProcess::NotRunning) return;
    send(quitCommand);
    process_.closeWriteChannel();
    waitForEnd();
}

void ChildProcess::terminate() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    waitForEnd();
}

void ChildProcess::waitForEnd() {
    // Five seconds to end by itself, then a kill.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

}  // namespace quarnel::bench
