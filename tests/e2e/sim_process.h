/*
 * Runs the simulator as a child process and turns its standard output into a growing list of
 * trimmed lines that tests search by prefix. Commands go in through standard input, and answers
 * show up later as further lines. To wait for the effect of a command, take lineCount() before
 * sending it and pass that as `from`, so an earlier matching line cannot satisfy the wait.
 */
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

// quarneld-sim as a child process; its standard output lines are kept so a
// test can wait for READY, LINK DOWN or a request ("REQ <procedure>").
class SimProcess {
public:
    explicit SimProcess(const QString& rpcPath) : rpcPath_(rpcPath) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // canReadLine() holds back a partial line until its end arrives, so a prefix is never
        // tested against half a line.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        });
    }
    // Stopping here ends the child while lines_, which the output handler appends to, still
    // exists.
    ~SimProcess() { stop(); }

    bool start(const QStringList& extra = {}) {
        // Positions taken from lineCount() before a restart no longer apply.
        lines_.clear();
        const QString program = qEnvironmentVariable("QUARNEL_SIM");
        if (program.isEmpty()) return false;
        process_.start(program, QStringList{"--rpc-path", rpcPath_, "--quit-on-eof", "--quiet", "--restart-ms", "300"} +
                                    extra);
        if (!process_.waitForStarted(5000)) return false;
        return waitFor(QStringLiteral("READY"));
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("stop\n");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    void command(const QString& line) {
        process_.write((line + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(1000);
    }
    bool running() const { return process_.state() == QProcess::Running; }

    // Waits for an output line starting with `prefix` that came after `from` lines.
    bool waitFor(const QString& prefix, int from = 0, int timeoutMs = 8000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (indexOf(prefix, from) >= 0) return true;
            // Runs the event loop, so that the output handler can add lines between checks.
            QTest::qWait(10);
        }
        return false;
    }
    int indexOf(const QString& prefix, int from = 0) const {
        for (int i = from; i < lines_.size(); ++i)
            if (lines_[i].startsWith(prefix)) return i;
        return -1;
    }
    int count(const QString& prefix, int from = 0) const {
        int n = 0;
        // With READY, REQ a, REQ b and `from` 1, the prefix REQ gives 2.
        for (int i = from; i < lines_.size(); ++i) n += lines_[i].startsWith(prefix);
        return n;
    }
    int lineCount() const { return int(lines_.size()); }
    const QStringList& lines() const { return lines_; }

private:
    QString rpcPath_;
    QProcess process_;
    QStringList lines_;
};
