// The dialog stack, the selection dialogs with their filter, and the alert bar,
// driven through real widgets in an offscreen window.
#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_modal.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quarnel;

namespace {

// Exercises the dialog stack and the alert bar through mouse, keyboard and focus, as a user would
// reach them. Each test gets a fresh window with one button, the opener, which is passed to the
// show, count and close functions to tell them which window's stack is meant. Plain dialogs from
// this helper fill the stack and carry their name as object name, so a test can tell which one is
// on top. Selection dialogs report the chosen row through a callback, and the tests collect those
// indices in a list to prove what was chosen and how often.
QWidget* plainDialog(const QString& name) {
    auto* modal = new QNModal(name, new QLabel(QStringLiteral("body")));
    modal->setObjectName(name);
    modal->setFixedSize(200, 150);
    return modal;
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private:
    // Owns the whole widget tree. The opener is a child of this window, so its raw pointer is
    // valid only between init and cleanup.
    std::unique_ptr<QWidget> window;
    QPushButton* opener = nullptr;

    // A point near the layer's top left corner. It counts on the small test dialogs leaving that
    // corner of the 600 by 720 window free.
    QPoint outsideTopmost() { return QPoint(5, 5); }
    // Gives null when the topmost dialog is of another kind or none is open, so call it while the
    // selection dialog is on top.
    SelectDialog* topSelect() { return qobject_cast<SelectDialog*>(topmostDialog(opener)); }

private slots:
    // A new window for each test means that no open dialog, pending alert or changed display time
    // carries over to the next one.
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(600, 720);
        auto* column = new QVBoxLayout(window.get());
        opener = new QPushButton(QStringLiteral("open"), window.get());
        column->addWidget(opener);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void clickOutsideClosesOnlyTheTopmostDialog() {
        showDialog(opener, plainDialog(QStringLiteral("first")));
        showDialog(opener, plainDialog(QStringLiteral("second")));
        QCOMPARE(openDialogCount(opener), 2);
        QWidget* second = topmostDialog(opener);
        QCOMPARE(second->objectName(), QStringLiteral("second"));

        // A click inside the dialog keeps it.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(openDialogCount(opener), 2);

        // The dialog's parent is the layer that receives clicks beside it. It is fetched while the
        // dialog is still open, because the click below closes it.
        QWidget* layer = second->parentWidget();
        QTest::mouseClick(layer, Qt::LeftButton, {}, outsideTopmost());
        QCOMPARE(openDialogCount(opener), 1);
        QCOMPARE(topmostDialog(opener)->objectName(), QStringLiteral("first"));

        // After the upper dialog has closed, the focus may be nowhere. The key then goes to the
        // remaining dialog itself, so Escape has a receiver in either case.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : topmostDialog(opener),
                        Qt::Key_Escape);
        QCOMPARE(openDialogCount(opener), 0);
    }

    void closeAllAndFocusStaysInTheTopmostDialog() {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        auto* a = new QLineEdit(body);
        auto* b = new QLineEdit(body);
        column->addWidget(a);
        column->addWidget(b);
        auto* modal = new QNModal(QStringLiteral("form"), body);
        // Gives the opener the focus first, so that there is a known place for it to return to
        // when the dialogs close.
        opener->setFocus();
        showDialog(opener, modal);
        QCOMPARE(QApplication::focusWidget(), a);
        QTest::keyClick(a, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b);
        // Tab past the last control comes back into the dialog, never to the opener.
        QTest::keyClick(b, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != opener);
        // The check above would also pass with no focus at all; this one requires a focused widget
        // inside the dialog.
        QVERIFY(modal->isAncestorOf(QApplication::focusWidget()));

        // A second dialog on top makes closeAllDialogs empty a real stack. The focus must then go
        // back past both dialogs to the opener.
        showDialog(opener, plainDialog(QStringLiteral("above")));
        closeAllDialogs(opener);
        QCOMPARE(openDialogCount(opener), 0);
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    void textSelectionDialogChoosesAndAlwaysCloses() {
        QList<int> chosen;
        // The last argument preselects a row by its index, here 2 for "443". The callback reports
        // an index into the same list, so clicking "3001" gives 1.
        showSelectDialog(opener, [&](int i) { chosen << i; }, {"Automatic", "3001", "443"},
                         QStringLiteral("Select connection port"), 2);
        SelectDialog* dialog = topSelect();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Select connection port"));
        // The preselected row is announced as the selected item of the list.
        QAccessibleInterface* preselected = QAccessible::queryAccessibleInterface(dialog->row(2));
        QCOMPARE(preselected->role(), QAccessible::ListItem);
        QVERIFY(preselected->state().selectable && preselected->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(dialog->row(1))->state().selected);
        QTest::mouseClick(dialog->row(1), Qt::LeftButton);
        QCOMPARE(chosen, QList<int>{1});
        QCOMPARE(openDialogCount(opener), 0);
        // A second click on the closing dialog chooses nothing more.
        QTest::mouseClick(dialog->row(0), Qt::LeftButton);
        QCOMPARE(chosen, QList<int>{1});
    }

    void callerClosingItselfClosesTwoDialogs() {
        showDialog(opener, plainDialog(QStringLiteral("settings")));
        // The callback closes a dialog itself, and the selection dialog also closes because a row
        // was chosen. The two closings must take two different dialogs, so the count goes from 2
        // to 0.
        showSelectDialog(opener, [&](int) { closeTopmostDialog(opener); }, {"a", "b"}, QStringLiteral("t"));
        QTest::mouseClick(topSelect()->row(0), Qt::LeftButton);
        QCOMPARE(openDialogCount(opener), 0);
    }

    void genericDialogClosesOnlyWhenChoiceAccepted() {
        QList<int> chosen;
        // Here the callback's result decides: false for row 0 keeps the dialog open for another
        // try, and true for row 1 closes it. The 2 is the number of rows, the function after it
        // builds each row, and -1 preselects none.
        showSelectDialogGeneric(
            opener, [&](int i) { chosen << i; return i == 1; }, 2,
            [](int i, bool) { return new QLabel(QStringLiteral("row %1").arg(i)); }, -1, QStringLiteral("g"));
        SelectDialog* dialog = topSelect();
        QTest::mouseClick(dialog->row(0), Qt::LeftButton);
        QCOMPARE(openDialogCount(opener), 1);
        QTest::mouseClick(dialog->row(1), Qt::LeftButton);
        QCOMPARE(chosen, (QList<int>{0, 1}));
        QCOMPARE(openDialogCount(opener), 0);
    }

    void filterNarrowsRows_data() {
        QTest::addColumn<QString>("filter");
        // The expected numbers are positions in the full, unfiltered list. "an" leaves 3 and 4,
        // for Français and Italiano.
        QTest::addColumn<QList<int>>("visible");
        QTest::newRow("empty shows all") << QString() << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("blank shows all") << QStringLiteral("  ") << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("ignores case") << QStringLiteral("DEU") << QList<int>{1};
        QTest::newRow("middle of text") << QStringLiteral("an") << QList<int>{3, 4};
        QTest::newRow("accented text") << QStringLiteral("ESPAÑOL") << QList<int>{2};
        QTest::newRow("no match") << QStringLiteral("xyz") << QList<int>{};
    }
    void filterNarrowsRows() {
        QFETCH(QString, filter);
        QFETCH(QList<int>, visible);
        QList<int> chosen;
        showSelectDialog(opener, [&](int i) { chosen << i; }, {"English", "Deutsch", "Español", "Français", "Italiano"},
                         QStringLiteral("Change language"), 0);
        SelectDialog* dialog = topSelect();
        QCOMPARE(QApplication::focusWidget(), dialog->filterField());
        // QTest types ASCII only; other text goes in as a paste would.
        bool ascii = true;
        // A single character of 128 or above, such as the Ñ in "ESPAÑOL", sends the whole text
        // through insert instead of key presses.
        for (QChar c : filter) ascii = ascii && c.unicode() < 128;
        if (ascii) QTest::keyClicks(dialog->filterField(), filter);
        else dialog->filterField()->insert(filter);
        QCOMPARE(dialog->visibleIndices(), visible);
        // A filter that hides every row says so instead of an empty box.
        auto* noMatches = dialog->findChild<QLabel*>(QStringLiteral("selectNoMatches"));
        QVERIFY(noMatches);
        // The notice must be visible exactly when no row is left, so every row of the table checks
        // it, the ones with matches included.
        QCOMPARE(noMatches->isVisible(), visible.isEmpty());
        QCOMPARE(noMatches->text(), t().common.no_matches);
        QTest::keyClick(dialog->filterField(), Qt::Key_Return);
        // Enter picks the first row shown while filtering; the selected row otherwise.
        const QList<int> expected = filter.trimmed().isEmpty() ? QList<int>{0}
                                    : visible.isEmpty()        ? QList<int>{}
                                                               : QList<int>{visible.first()};
        QCOMPARE(chosen, expected);
    }

    // Pickers list their entries as a reader of the language expects them.
    void readingOrderFollowsTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        const QStringList countries{"Zambia", "Österreich", "Albania", "Espa\u00f1a", "estonia"};
        // Plain code point order would put "estonia" and "Österreich" after "Zambia", because
        // small and accented letters have higher codes than capital Z.
        QTest::newRow("English: accents and case as letters")
            << "en" << countries << QStringList{"Albania", "Espa\u00f1a", "estonia", "Österreich", "Zambia"};
        QTest::newRow("English: \u00f1 as an n") << "en" << QStringList{"Oso", "Nube", "\u00d1and\u00fa"}
                                           << QStringList{"\u00d1and\u00fa", "Nube", "Oso"};
        // The same three words as in the row before, so only the language can move "Ñandú" from
        // first place to between "Nube" and "Oso".
        QTest::newRow("Spanish: \u00f1 after n") << "es" << QStringList{"Oso", "Nube", "\u00d1and\u00fa"}
                                             << QStringList{"Nube", "\u00d1and\u00fa", "Oso"};
        // Digits are compared as whole numbers, so 9 comes before 10 and 100, where a comparison
        // by character would put "node 9" last.
        QTest::newRow("numbers within texts") << "en" << QStringList{"node 10", "node 9", "node 100"}
                                              << QStringList{"node 9", "node 10", "node 100"};
        QTest::newRow("addresses by their numbers") << "en" << QStringList{"10.0.0.12", "10.0.0.2", "9.1.1.1"}
                                                    << QStringList{"9.1.1.1", "10.0.0.2", "10.0.0.12"};
    }
    void readingOrderFollowsTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        LocaleSettings::instance().setLocaleRaw(language);
        QStringList sorted;
        // readingOrder returns positions and leaves the list as it is: "node 10", "node 9", "node
        // 100" gives 1, 0, 2. A picker can thus still report an index into its original entries.
        for (int i : readingOrder(items)) sorted << items.at(i);
        QCOMPARE(sorted, expected);
        QCOMPARE(readingOrder({}), QList<int>{});
        // The language is shared by the whole process and init does not set it, so later tests
        // need English put back here.
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
    }

    void arrowsAndEnterChooseOnce() {
        QList<int> chosen;
        showSelectDialog(opener, [&](int i) { chosen << i; }, {"one", "two", "three", "four"}, QStringLiteral("t"));
        SelectDialog* dialog = topSelect();
        QCOMPARE(dialog->currentIndex(), -1);
        // Starting from no current row, three presses of Down go to 0, 1 and 2, and Up returns to
        // 1.
        QTest::keyClick(dialog->filterField(), Qt::Key_Down);
        QTest::keyClick(dialog->filterField(), Qt::Key_Down);
        QTest::keyClick(dialog->filterField(), Qt::Key_Down);
        QTest::keyClick(dialog->filterField(), Qt::Key_Up);
        QCOMPARE(dialog->currentIndex(), 1);
        QTest::keyClicks(dialog->filterField(), QStringLiteral("t"));  // two, three
        QCOMPARE(dialog->visibleIndices(), (QList<int>{1, 2}));
        // Row 1 is still shown under the filter and stays current, so Down moves to 2, the next
        // visible row. The first Return chooses it and the second must add nothing, which is why
        // the list holds a single entry.
        QTest::keyClick(dialog->filterField(), Qt::Key_Down);
        QTest::keyClick(dialog->filterField(), Qt::Key_Return);
        QTest::keyClick(dialog->filterField(), Qt::Key_Return);
        QCOMPARE(chosen, QList<int>{2});
    }

    void secondAlertReplacesTheFirst() {
        AlertBar* bar = DialogHost::of(opener)->alertBar();
        QSignalSpy shown(bar, &AlertBar::shown);
        showAlert(opener, QStringLiteral("first"));
        // showAlert only schedules the bar, so reading the message straight after the call would
        // be too early; the spy's wait lets the event loop show it.
        QVERIFY(!bar->isShowing());  // after the current frame
        QVERIFY(shown.wait());
        QCOMPARE(bar->message(), QStringLiteral("first"));
        showAlert(opener, QStringLiteral("second"));
        QVERIFY(shown.wait());
        QCOMPARE(bar->message(), QStringLiteral("second"));
        // The second alert must reuse the existing bar, so the window holds one bar and a single
        // OK is enough to clear it.
        QCOMPARE(window->findChildren<AlertBar*>().size(), 1);
        QCOMPARE(bar->okButton()->text(), t().common.ok);
        QTest::mouseClick(bar->okButton(), Qt::LeftButton);
        QVERIFY(!bar->isShowing());
    }

    void alertHidesItself() {
        AlertBar* bar = DialogHost::of(opener)->alertBar();
        // Shortens the display time so the test need not sit out the default. The 2000 ms limit
        // leaves ample room above 150 ms for a slow machine.
        bar->setDisplayTime(std::chrono::milliseconds(150));
        showAlert(opener, QStringLiteral("soon gone"));
        QTRY_VERIFY(bar->isShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isShowing(), 2000);
    }

    void alertStaysAboveOpenDialogs() {
        showDialog(opener, plainDialog(QStringLiteral("d")));
        showAlert(opener, QStringLiteral("over the dialog"));
        AlertBar* bar = DialogHost::of(opener)->alertBar();
        QTRY_VERIFY(bar->isShowing());
        // childAt returns the topmost visible child at a point, so a dialog layer stacked above
        // the bar would be found here instead. The hit may also be a label or button inside the
        // bar, hence the ancestor check.
        QWidget* atBar = window->childAt(bar->geometry().center());
        QVERIFY(atBar == bar || bar->isAncestorOf(atBar));
        closeAllDialogs(opener);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(DialogsTest)
#include "test_dialogs.moc"
