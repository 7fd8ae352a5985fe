#pragma once

// The application binary ($QUARNEL_APP) started as a user starts it, for the
// tests that drive it from outside. Header only.

#include <QProcess>
#include <QSettings>
#include <QTest>

namespace quarnel::test {

inline QProcessEnvironment appEnvironment(const QString& runtimeDir = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!runtimeDir.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

// A start of the application that keeps running; its output is collected
// while the test waits.
class App {
public:
    bool start(const QStringList& args = {}, const QString& runtimeDir = {}) {
        proc_.setProcessEnvironment(appEnvironment(runtimeDir));
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start(qEnvironmentVariable("QUARNEL_APP"), args);
        return proc_.waitForStarted(5000);
    }
    QString output() {
        out_ += QString::fromUtf8(proc_.readAll());
        return out_;
    }
    bool waitForOutput(const QString& text, int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return output().contains(text); }, timeoutMs);
    }
    bool waitForExit(int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return proc_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QProcess& process() { return proc_; }
    ~App() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }

private:
    QProcess proc_;
    QString out_;
};

// A start that runs to its end (a command); the event loop turns meanwhile,
// so the running instance's output keeps flowing.
struct Run {
    int exitCode = -1;
    QString output;
};
inline Run runApp(const QStringList& args, const QString& runtimeDir = {}) {
    App app;
    if (!app.start(args, runtimeDir) || !app.waitForExit(20000)) return {-1, app.output() + QStringLiteral("<did not end>")};
    return {app.process().exitStatus() == QProcess::NormalExit ? app.process().exitCode() : -2, app.output().trimmed()};
}

// The application's preference, where it reads it at start.
inline void setConnectAtStart(bool value) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quarnel"),
                       QStringLiteral("Quarnel Orlix"));
    settings.setValue(QStringLiteral("quarnel_connect_at_start"), value);
    settings.sync();
}

}  // namespace quarnel::test
