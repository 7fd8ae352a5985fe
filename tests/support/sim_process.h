#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quarnel::test {

// quarneld-sim ($QUARNEL_SIM) as a child process on a private socket folder,
// with its standard output collected line by line so a test can wait for
// READY, LINK UP, REQ ..., EVENT ... and command replies.
class SimProcess {
public:
    SimProcess();
    ~SimProcess();

    // Starts the simulator with `args` (plus the private RPC path and short
    // route delays) and waits for READY. Also points QUARNEL_RPC_PATH of this
    // process at the simulator, so a client here finds it. On failure,
    // startError() says why: use QVERIFY2(sim.start(), qPrintable(sim.startError())).
    bool start(const QStringList& args = {}, bool quickDefaults = true);
    QString startError() const { return startError_; }
    bool running() const { return proc_ && proc_->state() == QProcess::Running; }
    // Asks it to stop ("stop" on standard input) and waits; kills it if it does not.
    void stop();
    // Sends SIGTERM and waits for the exit; true when it exited by itself.
    bool terminate();

    // Waits until a line beginning with `prefix` arrives after those already
    // consumed; returns it (and consumes everything up to it).
    std::optional<QString> waitFor(const QString& prefix, int timeoutMs = 5000);
    // Sends one command on standard input and returns its OK/ERR reply
    // (taken out of the lines; the others stay for waitFor).
    QString command(const QString& line, int timeoutMs = 5000);
    // Looks at all lines from index `from` on, consumed or not: for tests that
    // mark a point (lineCount()) and count what came after it.
    bool waitForLine(const QString& prefix, qsizetype from, int timeoutMs = 8000);
    qsizetype indexOf(const QString& prefix, qsizetype from = 0) const;
    int count(const QString& prefix, qsizetype from = 0) const;
    qsizetype lineCount() const { return lines_.size(); }
    // Sends one command on standard input without waiting for its reply.
    void send(const QString& line);
    // Lines not consumed yet.
    QStringList pending() const { return lines_.mid(cursor_); }
    QStringList allLines() const { return lines_; }
    QString standardError() const { return err_; }

    QString rpcPath() const { return rpcPath_; }
    QProcess& process() { return *proc_; }

    // Sets the reply latency until the returned guard goes (then none);
    // `ok()` tells whether the simulator took it.
    class LatencyScope {
    public:
        LatencyScope(SimProcess& sim, int ms)
            : sim_(sim), ok_(sim.command(QStringLiteral("latency %1").arg(ms)).startsWith(QLatin1String("OK"))) {}
        ~LatencyScope() { sim_.command(QStringLiteral("latency 0")); }
        LatencyScope(const LatencyScope&) = delete;
        LatencyScope& operator=(const LatencyScope&) = delete;
        bool ok() const { return ok_; }

    private:
        SimProcess& sim_;
        bool ok_;
    };
    [[nodiscard]] LatencyScope latency(int ms) { return LatencyScope(*this, ms); }

    // Runs the simulator once with `args` to its end; returns exit code and output.
    static int runOnce(const QStringList& args, QString* out, QString* err, int timeoutMs = 5000);
    static QString program();

private:
    void readOutput();

    QTemporaryDir dir_;
    QString rpcPath_;
    std::unique_ptr<QProcess> proc_;
    QByteArray partial_;
    QStringList lines_;
    qsizetype cursor_ = 0;
    QString err_;
    QString startError_;
};

}  // namespace quarnel::test
