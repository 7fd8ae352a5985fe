// The bug-report mail link: URI-component encoding, the subject and the body.

#include "support/test_main.h"
#include "ui/screens/logs_dialog/bug_report_mail.h"

#include <QTest>

using namespace quarnel;

// Pins the text of the mail link by exact comparison. encodeUriComponent() is checked on its own
// first, then bugReportMailLink() as one whole string, then bugReportBody() for platforms that
// carry blanks or non-ASCII letters. These are plain string functions, so the test needs neither a
// window nor a simulator.
class TestBugReportMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesAsUriComponent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // These marks stay as they are. QUrl::toPercentEncoding() with its defaults would escape
        // !, *, ' and the parentheses, so it can't stand in here without exclusions.
        QTest::newRow("kept marks") << "AZaz09-_.!~*'()" << "AZaz09-_.!~*'()";
        QTest::newRow("blank and line feed") << "a b\nc" << "a%20b%0Ac";
        QTest::newRow("reserved characters")
            << ":/?#[]@&=+$,;%\"<>\\^`{|}" << "%3A%2F%3F%23%5B%5D%40%26%3D%2B%24%2C%3B%25%22%3C%3E%5C%5E%60%7B%7C%7D";
        QTest::newRow("two-byte letters") << QString::fromUtf8("Büro é") << "B%C3%BCro%20%C3%A9";
        QTest::newRow("three-byte dash") << QString::fromUtf8("a – b") << "a%20%E2%80%93%20b";
        // One character, but a surrogate pair in a QString. Both halves must be encoded together
        // to give these four UTF-8 bytes; taken one by one they have no valid encoding.
        QTest::newRow("four-byte emoji") << QString::fromUtf8("🙂") << "%F0%9F%99%82";
        QTest::newRow("tab and carriage return") << "\t\r" << "%09%0D";
        QTest::newRow("empty") << "" << "";
    }
    void encodesAsUriComponent() {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(encodeUriComponent(text), encoded);
    }

    void linkWithEmptyPlatform() {
        // The trailing line feed after "(Paste the log here)" is trimmed; the empty
        // platform leaves "Environment: " directly before its line feed.
        const QString expected = QStringLiteral(
            "mailto:support@quarnel.example?subject=Report%20bug%20from%20Orlix&body="
            "List%20all%20steps%20to%20reproduce%20the%20bugs%3A%0A1.%20Open%20Quarnel%20Orlix%20and%20login%0A"
            "2.%20...%0A3.%20...%0A%0AEnvironment%3A%20%0AQuarnel%20Orlix%20version%3A%201.2.3%0A%0A"
            "Please%20also%20paste%20the%20log%20below%20this%20line.%20Thank%20you.%0A%0A(Paste%20the%20log%20here)");
        QCOMPARE(bugReportMailLink(QStringLiteral("support@quarnel.example"), QString(), QStringLiteral("1.2.3")),
                 expected);
    }

    void bodyTrimsOnlyItsEnds_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("environmentLine");
        QTest::newRow("plain") << "Windows 11 (x64)" << "Environment%3A%20Windows%2011%20(x64)%0A";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Windows 11 – Büro") << "Environment%3A%20Windows%2011%20%E2%80%93%20B%C3%BCro%0A";
        // Blanks around the platform sit inside the body and stay.
        QTest::newRow("padded") << "  win \n" << "Environment%3A%20%20%20win%20%0A%0A";
    }
    void bodyTrimsOnlyItsEnds() {
        QFETCH(QString, platform);
        QFETCH(QString, environmentLine);
        // The body comes back already percent-encoded, so the checks below look for escapes, not
        // for plain blanks and line feeds.
        const QString body = bugReportBody(platform, QStringLiteral("2.0.1"));
        QVERIFY2(body.contains(environmentLine + QStringLiteral("Quarnel%20Orlix%20version%3A%202.0.1%0A")),
                 qPrintable(body));
        QVERIFY(body.startsWith(QStringLiteral("List%20all")));
        QVERIFY(body.endsWith(QStringLiteral("(Paste%20the%20log%20here)")));
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestBugReportMail)
#include "test_bug_report_mail.moc"
