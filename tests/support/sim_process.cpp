/*
 * Runs the simulator as a child process and turns its standard output into a list of lines that
 * tests wait on. readOutput fills the list when Qt signals new data, so the waits turn a short
 * nested event loop between looks. waitFor and command share cursor_, the index of the first line
 * not consumed: waitFor moves it past its match, command removes a reply found from there on, and
 * waitForLine, indexOf and count leave it alone. start comes before the rest, as it creates the
 * process and consumes READY.
 */
#include "support/sim_process.h"

#include "support/test_peer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace quarnel::test {

SimProcess::SimProcess() : dir_(scratchRoot() + QStringLiteral("/sim-XXXXXX")) {
    rpcPath_ = dir_.path() + QStringLiteral("/quarneld");
}

SimProcess::~SimProcess() {
    if (proc_ && proc_->state() != QProcess::NotRunning) {
        proc_->kill();
        proc_->waitForFinished(3000);
    }
}

QString SimProcess::program() { return QString::fromLocal8Bit(qgetenv("QUARNEL_SIM")); }

// Each call begins with an empty line list and the cursor at 0, so indexes kept from an earlier
// start no longer apply.
bool SimProcess::start(const QStringList& args, bool quickDefaults) {
    startError_.clear();
    lines_.clear();
    cursor_ = 0;
    err_.clear();
    if (program().isEmpty()) {
        startError_ = QStringLiteral("QUARNEL_SIM is not set");
        return false;
    }
    if (!dir_.isValid()) {
        startError_ = QStringLiteral("cannot make a private folder: ") + dir_.errorString();
        return false;
    }
    proc_ = std::make_unique<QProcess>();
    QStringList all;
    all << QStringLiteral("--quit-on-eof") << QStringLiteral("--quiet");
    if (quickDefaults)
        all << QStringLiteral("--route-active-ms") << QStringLiteral("150") << QStringLiteral("--route-stop-ms")
            << QStringLiteral("100") << QStringLiteral("--restart-ms") << QStringLiteral("200");
    all << args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARNEL_RPC_PATH"), rpcPath_);
    proc_->setProcessEnvironment(env);
    qputenv("QUARNEL_RPC_PATH", rpcPath_.toLocal8Bit());
    // Connected before the process starts, so no output arrives unheard. The handlers run inside
    // QProcess's blocking waits as well as from the event loop.
    QObject::connect(proc_.get(), &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QObject::connect(proc_.get(), &QProcess::readyReadStandardError,
                     [this] { err_ += QString::fromUtf8(proc_->readAllStandardError()); });
    proc_->start(program(), all);
    if (!proc_->waitForStarted(5000)) {
        startError_ = QStringLiteral("cannot run %1: %2").arg(program(), proc_->errorString());
        return false;
    }
    // Consumes READY and what came before it, so a test's first waitFor begins with later lines.
    if (waitFor(QStringLiteral("READY"), 8000)) return true;
    if (proc_->state() == QProcess::NotRunning) {
        // Picks up what the process wrote just before it ended, so that the message carries its
        // own explanation.
        err_ += QString::fromUtf8(proc_->readAllStandardError());
        startError_ = QStringLiteral("quarneld-sim exited with status %1: %2").arg(proc_->exitCode()).arg(err_.trimmed());
    } else {
        startError_ = QStringLiteral("quarneld-sim did not report READY: ") + err_.trimmed();
    }
    return false;
}

void SimProcess::stop() {
    if (!running()) return;
    proc_->write("stop\n");
    // The blocking wait also flushes the command just written, so no event loop is needed here.
    if (!proc_->waitForFinished(3000)) {
        proc_->kill();
        proc_->waitForFinished(2000);
    }
    readOutput();
}

void SimProcess::send(const QString& line) {
    if (!running()) return;
    proc_->write((line + QLatin1Char('\n')).toUtf8());
    proc_->waitForBytesWritten(1000);
}

qsizetype SimProcess::indexOf(const QString& prefix, qsizetype from) const {
    for (qsizetype i = from; i < lines_.size(); ++i)
        if (lines_[i].startsWith(prefix)) return i;
    return -1;
}

int SimProcess::count(const QString& prefix, qsizetype from) const {
    int n = 0;
    // Adds each match as 1. With the lines "REQ a", "EVENT b" and "REQ c", count("REQ", 1) skips
    // the first and gives 1.
    for (qsizetype i = from; i < lines_.size(); ++i) n += lines_[i].startsWith(prefix);
    return n;
}

// Looks before it checks the deadline, so a timeout of 0 still finds a line that is already there.
// Once the process is gone, one last read decides the result.
bool SimProcess::waitForLine(const QString& prefix, qsizetype from, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (indexOf(prefix, from) >= 0) return true;
        if (deadline.hasExpired()) return false;
        if (!running()) {
            readOutput();
            return indexOf(prefix, from) >= 0;
        }
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A process that never started or has already ended counts as success. Otherwise the exit must be
// normal: one killed by the signal itself is reported by Qt as a crash and gives false.
bool SimProcess::terminate() {
    if (!proc_ || proc_->state() == QProcess::NotRunning) return true;
    proc_->terminate();
    const bool ok = proc_->waitForFinished(5000);
    readOutput();
    return ok && proc_->exitStatus() == QProcess::NormalExit;
}

void SimProcess::readOutput() {
    if (!proc_) return;
    // Output arrives in arbitrary pieces: "REA" followed by "DY\nLIN" adds the line "READY" and
    // keeps "LIN" for the next read. Decoding whole lines only also keeps a UTF-8 character split
    // between two reads intact.
    partial_ += proc_->readAllStandardOutput();
    qsizetype nl;
    while ((nl = partial_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(partial_.left(nl));
        partial_.remove(0, nl + 1);
    }
}

std::optional<QString> SimProcess::waitFor(const QString& prefix, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    bool lastLook = false;
    for (;;) {
        for (qsizetype i = cursor_; i < lines_.size(); ++i) {
            if (lines_[i].startsWith(prefix)) {
                cursor_ = i + 1;
                return lines_[i];
            }
        }
        // Comes after the scan, so lines fetched by the last look are searched once more before
        // giving up.
        if (lastLook || deadline.hasExpired()) return std::nullopt;
        if (!proc_ || proc_->state() == QProcess::NotRunning) {
            readOutput();  // what it wrote before it ended
            lastLook = true;
            continue;
        }
        // Turns the event loop for 20 ms so that output is delivered and a client living in this
        // process can go on working.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Replies are matched by order, not by content: the first OK or ERR line from the cursor on is
// taken, whichever command caused it. Returns an empty string on a timeout or when the process is
// not running.
QString SimProcess::command(const QString& line, int timeoutMs) {
    if (!running()) return {};
    proc_->write((line + QLatin1Char('\n')).toUtf8());
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (qsizetype i = cursor_; i < lines_.size(); ++i) {
            if (lines_[i].startsWith(QStringLiteral("OK ")) || lines_[i].startsWith(QStringLiteral("ERR "))) {
                // The removed line is at or after the cursor, so the cursor stays right; later
                // lines move down by one index.
                return lines_.takeAt(i);  // other lines stay for waitFor()
            }
        }
        if (deadline.hasExpired() || proc_->state() == QProcess::NotRunning) return {};
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Blocks without turning the event loop. A failed start, a timeout and a crash all give -1; out
// and err are left untouched in the first two cases.
int SimProcess::runOnce(const QStringList& args, QString* out, QString* err, int timeoutMs) {
    QProcess p;
    p.start(program(), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace quarnel::test
