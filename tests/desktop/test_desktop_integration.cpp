#include "runtime/desktop/open_url_in_browser.h"
#include "runtime/desktop/push_notification.h"
#include "runtime/desktop/run_on_boot.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quarnel;

// Records every address Qt hands to the system's URL handler.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class TestDesktopIntegration : public QObject {
    Q_OBJECT

    static QString autostartFile() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/autostart/Quarnel Orlix.desktop";
    }

private Q_SLOTS:
    void init() { QFile::remove(autostartFile()); }

    void launchAtStartupRoundTrip() {
        RunOnBoot::initWith("Quarnel Orlix", "/opt/quarnel orlix/bin/quarnel-orlix");
        QVERIFY(!RunOnBoot::isEnabled());
        RunOnBoot::setEnabled(true);
        QVERIFY(RunOnBoot::isEnabled());
        QFile file(autostartFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Exec=\"/opt/quarnel orlix/bin/quarnel-orlix\"\n"));
        file.close();
        RunOnBoot::setEnabled(false);
        QVERIFY(!QFile::exists(autostartFile()));
        QVERIFY(!RunOnBoot::isEnabled());
    }

    void entryFromAnotherPathReadsFalseAndSurvivesDisable() {
        RunOnBoot::initWith("Quarnel Orlix", "/other/install/quarnel-orlix");
        RunOnBoot::setEnabled(true);
        RunOnBoot::initWith("Quarnel Orlix", "/home/me/quarnel-orlix");
        QVERIFY(!RunOnBoot::isEnabled());
        RunOnBoot::setEnabled(false);
        QVERIFY(QFile::exists(autostartFile()));
        RunOnBoot::setEnabled(true);  // overwrites the other installation's entry
        QVERIFY(RunOnBoot::isEnabled());
        RunOnBoot::initWith("Quarnel Orlix", "/other/install/quarnel-orlix");
        QVERIFY(!RunOnBoot::isEnabled());
    }

    void pathWithShellCharactersIsEscaped() {
        RunOnBoot::initWith("Quarnel Orlix", "/tmp/a\"b$c`d\\e/app");
        QCOMPARE(RunOnBoot::command(), QString("\"/tmp/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/app\""));
        RunOnBoot::setEnabled(true);
        QVERIFY(RunOnBoot::isEnabled());
    }

    // Entries as earlier versions and desktops leave them: what reads as on,
    // and whether disabling removes the entry.
    void autostartEntriesOfEveryForm_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("removedByDisable");
        const QString plain = "/opt/quarnel/quarnel-orlix";
        QTest::newRow("quoted") << plain << QByteArray("[Desktop Entry]\nExec=\"/opt/quarnel/quarnel-orlix\"\n") << true << true;
        QTest::newRow("bare path of an earlier version")
            << plain << QByteArray("[Desktop Entry]\nExec=/opt/quarnel/quarnel-orlix\n") << true << true;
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
        QTest::newRow("our path with arguments added")
            << plain << QByteArray("[Desktop Entry]\nExec=\"/opt/quarnel/quarnel-orlix\" --evil\n") << false << false;
        QTest::newRow("percent escaped") << "/opt/100%/quarnel-orlix"
                                         << QByteArray("[Desktop Entry]\nExec=\"/opt/100%%/quarnel-orlix\"\n") << true
                                         << true;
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
        QVERIFY(QDir().mkpath(QFileInfo(autostartFile()).absolutePath()));
        QFile file(autostartFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        file.close();
        QCOMPARE(RunOnBoot::isEnabled(), enabled);
        RunOnBoot::setEnabled(false);
        QCOMPARE(!QFile::exists(autostartFile()), removedByDisable);
    }

    void percentInThePathIsEscapedAndReadBack() {
        RunOnBoot::initWith("Quarnel Orlix", "/opt/50% off/app");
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
        script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);

        PushNotification().send("Status: Connected; \"quoted\" $HOME & more");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 5000);
        const auto recorded = [&] {
            QFile out(record);
            return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), QByteArray("Quarnel Orlix\nStatus: Connected; \"quoted\" $HOME & more\n"), 5000);
        qputenv("PATH", oldPath);
    }

    void missingNotifierIsIgnored() {
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        PushNotification().send("nobody listens");  // must neither throw nor block
        qputenv("PATH", oldPath);
    }

    void onlyWebAndMailAddressesAreOpened_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://console.quarnel.example/auth/signup" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/app" << true;
        QTest::newRow("mailto") << "mailto:support@quarnel.example?subject=Bug%20report" << true;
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
        for (const char* scheme : {"https", "http", "mailto", "file", "ms-settings", "javascript"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        QCOMPARE(openUrlInBrowser(url), opened);
        QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
        if (opened) QCOMPARE(recorder.opened.first().toString(QUrl::FullyEncoded).toLower(), QUrl(url).toString(QUrl::FullyEncoded).toLower());
        for (const char* scheme : {"https", "http", "mailto", "file", "ms-settings", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
};

QTEST_MAIN(TestDesktopIntegration)
#include "test_desktop_integration.moc"
