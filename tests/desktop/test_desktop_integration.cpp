#include "runtime/desktop/open_url_in_browser.h"
#include "runtime/desktop/push_notification.h"
#include "runtime/desktop/run_on_boot.h"
#include "runtime/desktop/termination_signals.h"
#include "runtime/log_output.h"
#include "support/test_main.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

#include <cstdio>
#include <optional>

using namespace quarnel;

// Records every address Qt hands to the system's URL handler.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of arrival; an empty list shows that nothing reached the handler.
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt calls this by its name, given as text to setUrlHandler. It therefore has to stay a slot
    // named open that takes one QUrl; the compiler would not notice a rename.
    void open(const QUrl& url) { opened << url; }
};

// Standard output and error (where the log goes, and what children inherit)
// into `fd` while it lives.
class OutputCapture {
public:
    // Duplicates the two descriptors first, because dup2 closes what 1 and 2 referred to before.
    // The flushes send text that is still buffered to the old output, where it belongs, so the
    // capture holds only what is written from here on.
    explicit OutputCapture(int fd) : out_(dup(1)), err_(dup(2)) {
        fflush(stdout);
        fflush(stderr);
        flushLogs();  // the log is written off this thread
        dup2(fd, 1);
        dup2(fd, 2);
    }
    // Flushes before switching back, since what is still buffered was produced during the capture.
    // The saved duplicates are closed last, once 1 and 2 refer to the original output again.
    ~OutputCapture() {
        fflush(stdout);
        fflush(stderr);
        flushLogs();
        dup2(out_, 1);
        dup2(err_, 2);
        close(out_);
        close(err_);
    }

private:
    // Duplicates of the original descriptors, owned by this object and closed in its destructor.
    int out_, err_;
};

class TestDesktopIntegration : public QObject {
    Q_OBJECT

    static QString autostartFile() {
        // The file is named after the first argument of initWith, so the cases have to pass
        // exactly "Quarnel Orlix" for this path to be the one that is written.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/autostart/Quarnel Orlix.desktop";
    }

private Q_SLOTS:
    // Runs before each case and each data row, so none of them sees an entry left by another. That
    // the file is often absent, and remove() then returns false, does not matter.
    void init() { QFile::remove(autostartFile()); }

    void launchAtStartupRoundTrip() {
        RunOnBoot::initWith("Quarnel Orlix", "/opt/quarnel orlix/bin/quarnel-orlix");
        QVERIFY(!RunOnBoot::isEnabled());
        RunOnBoot::setEnabled(true);
        QVERIFY(RunOnBoot::isEnabled());
        QFile file(autostartFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The blank in the directory name is why the path has to be quoted. Matching up to the
        // line feed also shows that nothing follows the path.
        QVERIFY(file.readAll().contains("Exec=\"/opt/quarnel orlix/bin/quarnel-orlix\"\n"));
        file.close();
        RunOnBoot::setEnabled(false);
        QVERIFY(!QFile::exists(autostartFile()));
        QVERIFY(!RunOnBoot::isEnabled());
    }

    // Two installations share one entry file. An entry counts as on only for the path it names,
    // and disabling removes only one's own, while enabling takes the entry over, after which the
    // first installation reads as off.
    void entryFromAnotherPathReadsFalseAndSurvivesDisable() {
        RunOnBoot::initWith("Quarnel Orlix", "/other/install/quarnel-orlix");
        RunOnBoot::setEnabled(true);
        // Changes only which executable the process claims to be; the file still names the other
        // one.
        RunOnBoot::initWith("Quarnel Orlix", "/home/me/quarnel-orlix");
        QVERIFY(!RunOnBoot::isEnabled());
        RunOnBoot::setEnabled(false);
        QVERIFY(QFile::exists(autostartFile()));
        RunOnBoot::setEnabled(true);  // overwrites the other installation's entry
        QVERIFY(RunOnBoot::isEnabled());
        RunOnBoot::initWith("Quarnel Orlix", "/other/install/quarnel-orlix");
        QVERIFY(!RunOnBoot::isEnabled());
    }

    // Launch at startup names the installed path when the running file is the
    // installed one; a build folder's executable names itself.
    void launchPathOfInstalledAndBuiltExecutables_data() {
        // A word that selects the branch in the test body; "nothing" matches no branch and leaves
        // the path without a file.
        QTest::addColumn<QString>("installed");  // what is at the installed path
        QTest::addColumn<bool>("namesInstalled");
        QTest::newRow("running the installed file") << "running file" << true;
        QTest::newRow("installed path links to the running file") << "link to running" << true;
        QTest::newRow("another installation is there") << "other file" << false;
        QTest::newRow("nothing installed") << "nothing" << false;
        QTest::newRow("a link left by a removed version") << "dangling link" << false;
    }

    void launchPathOfInstalledAndBuiltExecutables() {
        QFETCH(QString, installed);
        QFETCH(bool, namesInstalled);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Mirrors an installation with one directory per version and a bin directory beside them,
        // so the installed path can be a link into a version.
        const QString running = dir.filePath("versions/1.0/quarnel-orlix");
        QVERIFY(QDir().mkpath(dir.filePath("versions/1.0")) && QDir().mkpath(dir.filePath("bin")));
        // Empty files are enough: what counts is whether the two paths lead to the same file, not
        // what is in it.
        QFile runningFile(running);
        QVERIFY(runningFile.open(QIODevice::WriteOnly));
        runningFile.close();
        QString installedPath = dir.filePath("bin/quarnel-orlix");
        if (installed == "running file") installedPath = running;
        else if (installed == "link to running") QVERIFY(QFile::link(running, installedPath));
        else if (installed == "dangling link") QVERIFY(QFile::link(dir.filePath("versions/0.9/quarnel-orlix"), installedPath));
        else if (installed == "other file") {
            QFile other(installedPath);
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        // For a link, the result is the link's own path and not its target: bin/quarnel-orlix, not
        // versions/1.0/quarnel-orlix. The link's name stays usable when a later version moves its
        // target.
        QCOMPARE(RunOnBoot::launchPath(running, installedPath), namesInstalled ? installedPath : running);
    }

    void launchPathWithoutAnInstalledPlace() {
        // An empty installed path means there is no such place, and the running file is named as
        // it is, even though neither path exists here.
        QCOMPARE(RunOnBoot::launchPath("/home/me/build/quarnel-orlix", QString()), QString("/home/me/build/quarnel-orlix"));
    }

    void pathWithShellCharactersIsEscaped() {
        RunOnBoot::initWith("Quarnel Orlix", "/tmp/a\"b$c`d\\e/app");
        // Two layers of escaping add up. Quoting puts a backslash before each of the four special
        // characters, and the rules for text values in desktop entries then double each backslash.
        // So a quote ends up behind two backslashes, and a single backslash in the path becomes
        // four.
        QCOMPARE(RunOnBoot::command(), QString("\"/tmp/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/app\""));
        RunOnBoot::setEnabled(true);
        // Reading the entry has to undo both layers, or the path would not match and the entry
        // would count as foreign.
        QVERIFY(RunOnBoot::isEnabled());
    }

    // Entries as earlier versions and desktops leave them: what reads as on,
    // and whether disabling removes the entry.
    void autostartEntriesOfEveryForm_data() {
        // The last two columns are separate because an entry can be ours and still be off: the
        // hidden one and the one switched off in GNOME read as false, yet disabling removes them.
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("removedByDisable");
        const QString plain = "/opt/quarnel/quarnel-orlix";
        QTest::newRow("quoted") << plain << QByteArray("[Desktop Entry]\nExec=\"/opt/quarnel/quarnel-orlix\"\n") << true << true;
        QTest::newRow("bare path of an earlier version")
            << plain << QByteArray("[Desktop Entry]\nExec=/opt/quarnel/quarnel-orlix\n") << true << true;
        // Without quotes, blanks would normally separate arguments; here the whole value still has
        // to match the path.
        QTest::newRow("bare path with blanks")
            << "/opt/my apps/quarnel-orlix" << QByteArray("[Desktop Entry]\nExec=/opt/my apps/quarnel-orlix\n") << true
            << true;
        QTest::newRow("hidden by the desktop")
            << plain << QByteArray("[Desktop Entry]\nExec=/opt/quarnel/quarnel-orlix\nHidden=true\n") << false << true;
        QTest::newRow("switched off in GNOME")
            << plain
            << QByteArray("[Desktop Entry]\nExec=\"/opt/quarnel/quarnel-orlix\"\nX-GNOME-Autostart-enabled=false\n")
            << false << true;
        QTest::newRow("another program") << plain << QByteArray("[Desktop Entry]\nExec=/usr/bin/other\n") << false
                                         << false;
        // The path is ours but the command is not, so the entry reads as off and is left in place.
        QTest::newRow("our path with arguments added")
            << plain << QByteArray("[Desktop Entry]\nExec=\"/opt/quarnel/quarnel-orlix\" --evil\n") << false << false;
        // A percent sign starts a field code in Exec, so a literal one is written twice: 100%%
        // stands for the directory 100%.
        QTest::newRow("percent escaped") << "/opt/100%/quarnel-orlix"
                                         << QByteArray("[Desktop Entry]\nExec=\"/opt/100%%/quarnel-orlix\"\n") << true
                                         << true;
        // Only Exec in the [Desktop Entry] group counts. The same key under an action does not
        // start the program at login.
        QTest::newRow("Exec of another group")
            << plain << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=/opt/quarnel/quarnel-orlix\n")
            << false << false;
    }
    void autostartEntriesOfEveryForm() {
        QFETCH(QString, executable);
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        QFETCH(bool, removedByDisable);
        RunOnBoot::initWith("Quarnel Orlix", executable);
        // init() removes only the file, and the directory may not exist yet; the entry is written
        // by hand here, without setEnabled.
        QVERIFY(QDir().mkpath(QFileInfo(autostartFile()).absolutePath()));
        QFile file(autostartFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        // Closed so that the text has left the buffer before isEnabled reads the file.
        file.close();
        QCOMPARE(RunOnBoot::isEnabled(), enabled);
        RunOnBoot::setEnabled(false);
        // Read after disabling: an entry that is not ours must still be there, even though
        // setEnabled(false) was called.
        QCOMPARE(!QFile::exists(autostartFile()), removedByDisable);
    }

    void percentInThePathIsEscapedAndReadBack() {
        RunOnBoot::initWith("Quarnel Orlix", "/opt/50% off/app");
        // A path with a percent sign and a blank: the sign is doubled and the blank needs only the
        // quotes. The round trip below shows that 50%% is read back as 50%.
        QCOMPARE(RunOnBoot::command(), QString("\"/opt/50%% off/app\""));
        RunOnBoot::setEnabled(true);
        QVERIFY(RunOnBoot::isEnabled());
        RunOnBoot::setEnabled(false);
        QVERIFY(!QFile::exists(autostartFile()));
    }

    void notificationGoesToNotifierAsSeparateArguments() {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString record = bin.filePath("record.txt");
        QFile script(bin.filePath("notify-send"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes each argument on a line of its own, so a message split at its blanks would show
        // as extra lines. Only %1 is replaced by arg(); the %s belongs to printf.
        script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Put in front of the old PATH, so this script is found before a real notify-send.
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);

        // The semicolon, quotes, $HOME and ampersand would be changed or acted upon by a shell.
        // Arriving unaltered, they show that the message is passed as a plain argument.
        PushNotification().send("Status: Connected; \"quoted\" $HOME & more");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 5000);
        const auto recorded = [&] {
            QFile out(record);
            return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        };
        // The file exists from the first line on, so its existence alone does not mean the script
        // is done; the content is polled until both arguments, the title and then the message, are
        // there.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), QByteArray("Quarnel Orlix\nStatus: Connected; \"quoted\" $HOME & more\n"), 5000);
        qputenv("PATH", oldPath);
    }

    // What the notifier prints stays out of the application's output, where
    // the log goes; a notifier that cannot start, or that finds no
    // notification service, is logged once however many messages follow.
    void notifierOutputAndFailuresStayOutOfTheLog_data() {
        QTest::addColumn<QString>("script");  // empty: no notifier at all
        // How many log lines are expected after three messages: none while the notifier works, and
        // one in total, not three, when it fails.
        QTest::addColumn<int>("loggedLines");
        QTest::newRow("chatty notifier") << "echo NOISE-OUT; echo NOISE-ERR >&2" << 0;
        QTest::newRow("no notification service")
            << "echo 'NOISE-ERR: org.freedesktop.Notifications was not provided' >&2; exit 1" << 1;
        QTest::newRow("no notifier") << QString() << 1;
    }
    void notifierOutputAndFailuresStayOutOfTheLog() {
        QFETCH(QString, script);
        QFETCH(int, loggedLines);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString ran = bin.filePath("ran.txt");
        if (!script.isEmpty()) {
            QFile file(bin.filePath("notify-send"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Prints first, then leaves a trace that it ran.
            file.write(QString("#!/bin/sh\ntrap 'echo x >> \"%1\"' EXIT\n%2\n").arg(ran, script).toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH");
        // With no script, PATH names a directory that does not exist, so a notify-send installed
        // on the machine is not found either.
        qputenv("PATH", script.isEmpty() ? QByteArray("/nonexistent") : bin.path().toLocal8Bit() + ":" + oldPath);

        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Held in an optional so that the capture can end before the file is read. Being declared
        // after the file, it is also undone first if a check returns early, while the file is
        // still open.
        std::optional<OutputCapture> captured(std::in_place, capture.handle());
        const auto lines = [&ran] {
            QFile f(ran);
            return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
        };
        for (int i = 0; i < 3; ++i) PushNotification().send(QStringLiteral("Status: Connected"));
        // Three messages start three processes, each leaving one line, so three line feeds mean
        // that all of them ran.
        if (!script.isEmpty()) QTRY_COMPARE_WITH_TIMEOUT(lines(), 3, 5000);
        QTest::qWait(300);  // the ends of the three processes are reported
        // Has to come before the read: it flushes the log, which is written on another thread, and
        // directs the output back to where it was.
        captured.reset();
        qputenv("PATH", oldPath);

        // The duplicated descriptors share the file's position, which now stands behind the
        // captured text.
        capture.seek(0);
        const QByteArray output = capture.readAll();
        // The notifiers print NOISE on their output, their error stream or both; neither may reach
        // the application's streams.
        QVERIFY2(!output.contains("NOISE"), output.constData());
        QCOMPARE(output.count("Desktop notifications are not shown"), loggedLines);
    }

    void onlyWebAndMailAddressesAreOpened_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://console.quarnel.example/auth/signup" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/app" << true;
        // A mail address has no host, so the demand for one, seen in the "no host" row below,
        // applies to web addresses only.
        QTest::newRow("mailto") << "mailto:support@quarnel.example?subject=Bug%20report" << true;
        // Schemes are compared without regard to case.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("other program") << "ms-settings:network" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/usr/bin/xterm" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebAndMailAddressesAreOpened() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        UrlRecorder recorder;
        // Handlers are also set for the schemes that must be refused. If one of those got through,
        // it would be recorded here instead of starting a program on the machine.
        for (const char* scheme : {"https", "http", "mailto", "file", "ms-settings", "javascript"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        // The return value and the recorder are checked separately: a refusal must both report
        // false and hand nothing over.
        QCOMPARE(openUrlInBrowser(url), opened);
        QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
        // Both sides are lowered because a parsed URL has its scheme in lower case, as with HTTPS
        // in the table.
        if (opened) QCOMPARE(recorder.opened.first().toString(QUrl::FullyEncoded).toLower(), QUrl(url).toString(QUrl::FullyEncoded).toLower());
        // The recorder is local to this function, so the handlers must be gone before it is
        // destroyed.
        for (const char* scheme : {"https", "http", "mailto", "file", "ms-settings", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // With the termination handlers in place, a write to a reader that went
    // away (a closed standard output) fails with EPIPE instead of ending the
    // process with SIGPIPE.
    void aClosedReaderIsAFailedWriteNotTheEnd() {
        // Acts on the whole process. Without it, the write below would raise SIGPIPE, whose
        // default action ends the program, and the test run with it.
        TerminationSignals::install();
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        ::close(fds[0]);
        // Cleared so that the EPIPE compared below comes from this write and not from an earlier
        // call.
        errno = 0;
        // The reading end is already closed, so even one byte cannot be delivered.
        QCOMPARE(::write(fds[1], "x", 1), ssize_t(-1));
        QCOMPARE(errno, EPIPE);
        ::close(fds[1]);
    }
};

QUARNEL_TEST_GUI_MAIN(TestDesktopIntegration)
#include "test_desktop_integration.moc"
