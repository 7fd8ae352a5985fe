#include "support/test_main.h"
#include "ui/components/caret_blink_timeout.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

using namespace quarnel;

class TestCaretBlinkTimeout : public QObject {
    Q_OBJECT
private slots:
    // The caret blinks while the user types, stops after the quiet time and
    // blinks again at the next key; leaving puts the platform's interval back.
    void blinkingStopsWhenIdleAndComesBackOnInput() {
        QStyleHints* hints = QGuiApplication::styleHints();
        hints->setCursorFlashTime(1000);
        QLineEdit edit;
        edit.show();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        {
            CaretBlinkTimeout timeout(nullptr, 100);
            QCOMPARE(hints->cursorFlashTime(), 1000);
            QTRY_COMPARE(hints->cursorFlashTime(), 0);
            QVERIFY(!timeout.blinking());

            QTest::keyClick(&edit, Qt::Key_A);
            QCOMPARE(hints->cursorFlashTime(), 1000);
            QVERIFY(timeout.blinking());
            QCOMPARE(edit.text(), QStringLiteral("a"));  // the key still reaches the editor

            // Typing keeps it blinking: each key starts the quiet time again.
            for (int i = 0; i < 4; ++i) {
                QTest::qWait(60);
                QTest::keyClick(&edit, Qt::Key_B);
                QCOMPARE(hints->cursorFlashTime(), 1000);
            }
            QTRY_COMPARE(hints->cursorFlashTime(), 0);
        }
        QCOMPARE(hints->cursorFlashTime(), 1000);
    }

    // Without a caret on screen (focus on a button, say) nothing is counted,
    // so no timer wakes an idle window; focus on an editor starts the count.
    void quietTimeCountsOnlyWhileACaretShows() {
        QStyleHints* hints = QGuiApplication::styleHints();
        hints->setCursorFlashTime(1000);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("OK"), &window);
        auto* edit = new QLineEdit(&window);
        edit->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        {
            CaretBlinkTimeout timeout(nullptr, 100);
            QTest::qWait(300);
            QCOMPARE(hints->cursorFlashTime(), 1000);
            edit->setFocus();
            QTRY_COMPARE(hints->cursorFlashTime(), 0);
            // Back on the button: blinking is put back and nothing counts.
            button->setFocus();
            QCOMPARE(hints->cursorFlashTime(), 1000);
            QTest::qWait(300);
            QCOMPARE(hints->cursorFlashTime(), 1000);
        }
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestCaretBlinkTimeout)
#include "test_caret_blink_timeout.moc"
