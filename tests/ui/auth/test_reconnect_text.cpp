// The line under a lost or missing service, on plain values: the seconds to
// the next try (rounded up), "trying now" while a try runs or is due, and
// nothing when no try is scheduled.

#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "ui/screens/auth/reconnect_text.h"

#include <QTest>

#include <chrono>
#include <optional>

using namespace quarnel;
using namespace std::chrono_literals;

using Left = std::optional<std::chrono::milliseconds>;
// QTest::addColumn() and QFETCH pass values through Qt's meta-type system, which has to know this
// type.
Q_DECLARE_METATYPE(Left)

class TestReconnectText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and data row, even a failed one, so the German and French of
    // followsTheLanguage() cannot leak into rows that expect English.
    void cleanup() { LocaleSettings::instance().setLocale(AppLocale::en); }

    void line_data() {
        QTest::addColumn<Left>("left");
        QTest::addColumn<bool>("trying");
        QTest::addColumn<QString>("text");
        const QString now = QStringLiteral("The app reconnects by itself. Trying now...");
        QTest::newRow("nothing scheduled") << Left() << false << QString();
        QTest::newRow("whole delay") << Left(5000ms) << false
                                     << QStringLiteral("The app reconnects by itself. Next try in 5 s.");
        // 4001 ms is one millisecond over four seconds and already reads 5 s, while exactly 4000
        // ms reads 4 s.
        QTest::newRow("part of a second rounds up") << Left(4001ms) << false
                                                    << QStringLiteral("The app reconnects by itself. Next try in 5 s.");
        QTest::newRow("on the second") << Left(4000ms) << false
                                       << QStringLiteral("The app reconnects by itself. Next try in 4 s.");
        // Rounding up means that "0 s" is not shown: 1 ms still reads 1 s, and from 0 down the
        // text changes to "trying now".
        QTest::newRow("last moments") << Left(1ms) << false
                                      << QStringLiteral("The app reconnects by itself. Next try in 1 s.");
        QTest::newRow("due") << Left(0ms) << false << now;
        QTest::newRow("overdue") << Left(-30ms) << false << now;
        QTest::newRow("trying") << Left() << true << now;
        // A try under way wins over a stale schedule.
        QTest::newRow("trying, still scheduled") << Left(3000ms) << true << now;
    }
    void line() {
        QFETCH(Left, left);
        QFETCH(bool, trying);
        QTEST(reconnectText(left, trying), "text");
    }

    // The text follows the locale set at the time of the call. 2500 ms also shows the rounding, to
    // 3 s, in German.
    void followsTheLanguage() {
        LocaleSettings::instance().setLocale(AppLocale::de);
        QCOMPARE(reconnectText(2500ms, false),
                 QStringLiteral("Die App verbindet sich von selbst wieder. Nächster Versuch in 3 s."));
        LocaleSettings::instance().setLocale(AppLocale::fr);
        QCOMPARE(reconnectText(std::nullopt, true), QStringLiteral("L'application se reconnecte d'elle-même. Essai en cours..."));
    }

    // At 4300 ms the line says 5 s and turns to 4 s once 4000 ms are left, so 300 ms remain. At
    // exactly 4000 ms it has just turned, and a full second follows rather than 0, which would
    // make a timer fire again at once. An overdue try also gives a full second.
    void nextChange_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("change");
        QTest::newRow("mid-second") << 4300 << 300;
        QTest::newRow("on the second") << 4000 << 1000;
        QTest::newRow("just past") << 3999 << 999;
        QTest::newRow("overdue") << -5 << 1000;
    }
    // When "5 s" becomes "4 s": the timer wakes once per shown change.
    void nextChange() {
        QFETCH(int, left);
        QFETCH(int, change);
        QCOMPARE(untilReconnectTextChanges(std::chrono::milliseconds(left)).count(), change);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestReconnectText)
#include "test_reconnect_text.moc"
