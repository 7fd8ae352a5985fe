// The logs / bug-report dialog against quarneld-sim: the clipboard before and
// after the log arrives, a log that cannot be read, the mail link and its
// fallback without a mail program, and a log of several megabytes.

#include "client/rpc_client.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/rpc_transport.h"
#include "state/app_state.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "support/sim_session.h"
#include "support/test_main.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_icon_button.h"
#include "ui/components/qn_modal.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/components/qn_message_label.h"
#include "ui/screens/logs_dialog/logs_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace quarnel;
using quarnel::test::SimProcess;

namespace {

// Stands in for the mail program: registered as the handler for mailto, it notes the links instead
// of launching anything. QDesktopServices calls the slot by its name through the meta-object,
// hence Q_OBJECT and the exact signature with one const QUrl&.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Emptied in init(), so its size counts the links of the current test row alone.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

// Drives the real dialog with mouse clicks while the simulator decides what the log request
// returns. One session serves the whole run; window, clipboard, locale and recorded links start
// afresh for each row. A test sets up the reply first, then opens the dialog, then waits for
// logLoaded or logFailed before it judges the clipboard and the alert bar.
class TestLogsDialog : public QObject {
    Q_OBJECT

    // This test case's own state, made before and gone after everything below.
    std::unique_ptr<AppState> state_ = std::make_unique<AppState>();

    // Must stay above sim_, which is a reference taken from it: members are initialised in the
    // order of their declaration.
    test::SimSession session_;
    SimProcess& sim_ = session_.sim();
    std::unique_ptr<QWidget> window_;
    UrlRecorder urls_;

    // Looks the content up afresh on every call, so no pointer outlives a closed dialog. Null when
    // no dialog is open or when the topmost one is not the logs dialog.
    LogsDialogContent* content() const {
        QWidget* top = topmostDialog(window_.get());
        return top ? top->findChild<LogsDialogContent*>() : nullptr;
    }

    void openDialog() {
        showLogsDialog(*state_, window_.get());
        QTRY_VERIFY(content());
    }

    // Answers the next log request with `content` and `platform`.
    void answerLog(const QString& content, const QString& platform) {
        // dump() writes the JSON on one line and escapes line feeds as \n, so a log of many lines
        // still fits into a single command.
        const nlohmann::json data = {{"content", content.toStdString()}, {"platform", platform.toStdString()}};
        const QString reply =
            sim_.command(QStringLiteral("answer get_log ") + QString::fromStdString(data.dump()), 20000);
        QVERIFY2(reply.startsWith(QStringLiteral("OK")), qPrintable(reply));
    }

    void click(QNButton* button) {
        QVERIFY(button);
        // QTest would aim at the centre by default; this aims ten pixels from the left edge, at
        // half the height.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, button->height() / 2));
    }

    void screenshot(const QString& name) {
        const QString dir = QString::fromLocal8Bit(qgetenv("QUARNEL_TEST_OUTPUT"));
        if (dir.isEmpty()) return;
        QTest::qWait(150);  // what was just shown is laid out and drawn
        QDir().mkpath(dir);
        QVERIFY(window_->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(session_.start(*state_, {"--signed-in", "alice@quarnel.example"}), qPrintable(session_.error()));
        // Blocks, with the event loop running, until the version is known. The mail link test
        // reads currentVersion later and dereferences it without a check of its own.
        QCoro::waitFor(state_->auth().checkVersion());
        QVERIFY(state_->auth().currentVersion);
        // Applies to the whole process until it is unset. Without it a click on the mail button
        // could start the mail program of the machine that runs the test.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &urls_, "open");
    }

    void cleanupTestCase() {
        // QDesktopServices keeps a plain pointer to urls_, so the handler is taken out before this
        // object goes.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // The window goes first, so that no dialog is left on screen when the client is released.
        window_.reset();
        state_->client().reset();
    }

    void init() {
        // copyConfirmsOnlyTheLogThatArrived() leaves German behind, and other tests compare
        // English texts letter by letter.
        LocaleSettings::instance().setLocale(AppLocale::en);
        urls_.opened.clear();
        // The clipboard outlives a window. Text left by an earlier row could otherwise satisfy a
        // check that this row has copied something.
        QGuiApplication::clipboard()->clear();
        sim_.command(QStringLiteral("clear"));
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 720);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // QTest calls this after a failed row too, so an open dialog never reaches the next one.
    void cleanup() { window_.reset(); }

    // Before the log has arrived nothing is copied and nothing says so; once
    // it has, it is copied and confirmed, in the interface language.
    void copyConfirmsOnlyTheLogThatArrived() {
        LocaleSettings::instance().setLocale(AppLocale::de);
        answerLog(QStringLiteral("line one\nline two"), QStringLiteral("sim"));
        // The delay keeps the log on its way long enough for the first click on Copy to find the
        // dialog still loading.
        const auto slow = sim_.latency(1500);
        QVERIFY(slow.ok());
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user had"));
        openDialog();
        // The content exists only once the dialog is open, so the spy can't be attached earlier.
        // wait() further down needs the signal to come while it is waiting, which the slow answer
        // provides.
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        AlertBar* bar = DialogHost::of(window_.get())->alertBar();
        QVERIFY(!bar->isShowing());
        click(content()->copyButton());
        // The click is delivered before mouseClick() returns, so the clipboard can be compared at
        // once. The alert bar follows later and is polled for.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("what the user had"));
        QTRY_VERIFY(bar->isShowing());
        QCOMPARE(bar->message(), t().report_a_bug.the_log_is_still_loading_copy_it_once_it_has_arrived);
        // The line above takes its text from the same catalogue as the dialog and would also pass
        // in English. The fixed German opening proves that the locale has taken effect.
        QVERIFY(bar->message().startsWith(QStringLiteral("Das Protokoll")));
        QVERIFY(!content()->failureRow()->isVisible());
        // The refusal is told in the alert bar; it opens no second dialog on top of this one.
        QCOMPARE(openDialogCount(window_.get()), 1);

        QVERIFY(loaded.wait(10000));
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line one\nline two"));
        // The bar may still show the loading message from the first click, so this waits for the
        // text to change, not for the bar to appear.
        QTRY_COMPARE(bar->message(), QStringLiteral("In die Zwischenablage kopiert"));
    }

    void failedLogIsSaidAndRetried_data() {
        QTest::addColumn<bool>("fromAlert");
        // Both rows run the same steps and differ in which Retry is pressed: false takes the
        // button in the dialog, true the one in the alert bar. Either must start a new read.
        QTest::newRow("Retry beside the failure") << false;
        QTest::newRow("Retry of the alert") << true;
    }
    // A log that could not be read is said so at once, with Retry; Copy then
    // copies nothing and says why instead of "Copied to clipboard".
    void failedLogIsSaidAndRetried() {
        QFETCH(bool, fromAlert);
        // Has to be in place before openDialog(), because opening the dialog is what requests the
        // log.
        QVERIFY(sim_.command(QStringLiteral("error get_log generic boom stack")).startsWith(QStringLiteral("OK")));
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user had"));
        openDialog();
        QSignalSpy failed(content(), &LogsDialogContent::logFailed);
        QVERIFY(failed.wait(5000));
        QCOMPARE(content()->logState(), LogsDialogContent::LogState::failed);
        QVERIFY(content()->failureRow()->isVisible());
        QCOMPARE(content()->findChild<QLabel*>(QStringLiteral("logFailureText"))->text(),
                 QStringLiteral("The log could not be loaded."));
        QNButton* retry = content()->retryButton();
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Retry"));

        AlertBar* bar = DialogHost::of(window_.get())->alertBar();
        // Pressing Copy in the failed state also brings up the alert whose Retry the second row
        // needs.
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("what the user had"));
        QTRY_VERIFY(bar->isShowing());
        QCOMPARE(bar->message(), QStringLiteral("The log could not be loaded."));
        QVERIFY(bar->actionButton()->isVisible());
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("Retry"));
        screenshot(QStringLiteral("logs_dialog_log_failed"));

        // The next read answers, slowly: the retry shows that it is trying.
        answerLog(QStringLiteral("the log"), QStringLiteral("sim"));
        // Without the delay the new log could arrive before the loading state below has been
        // looked at.
        const auto slow = sim_.latency(600);
        QVERIFY(slow.ok());
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        click(fromAlert ? bar->actionButton() : retry);
        QCOMPARE(content()->logState(), LogsDialogContent::LogState::loading);
        QVERIFY(retry->isLoading());
        // The failure row stays during the retry, since it holds the button that shows the
        // progress. It goes once the log has loaded.
        QVERIFY(content()->failureRow()->isVisible());
        QVERIFY(loaded.wait(5000));
        QVERIFY(!content()->failureRow()->isVisible());
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the log"));
        QTRY_COMPARE(bar->message(), QStringLiteral("Copied to clipboard"));
    }

    void withoutAMailProgramTheAddressHasItsOwnCopy_data() {
        QTest::addColumn<bool>("logCopied");
        QTest::newRow("log copied first") << true;
        QTest::newRow("nothing copied") << false;
    }
    // No mail program: the dialog shows the address with its own copy action.
    // The log on the clipboard stays until the user copies the address, and
    // then the confirmation says that the log has gone from it.
    void withoutAMailProgramTheAddressHasItsOwnCopy() {
        QFETCH(bool, logCopied);
        QStringList tried;
        setScreenUrlOpener([&tried](const QString& url) {
            tried << url;
            return false;
        });
        // Also runs when a check returns early. The opener refers to the local list "tried", so it
        // must be gone before that list is; being declared later, this guard is destroyed first.
        const auto restore = qScopeGuard([] { setScreenUrlOpener({}); });
        answerLog(QStringLiteral("the log"), QStringLiteral("sim"));
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user had"));
        openDialog();
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        QVERIFY(loaded.wait(5000));
        // What the clipboard must hold until the address is copied: "the log" in the first row,
        // the user's own text in the second.
        const QString before = logCopied ? QStringLiteral("the log") : QStringLiteral("what the user had");
        if (logCopied) click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), before);

        QVERIFY(!content()->mailFallback()->isVisible());
        click(content()->mailButton());
        // The opener was asked once and answered false. That answer is what makes the fallback
        // appear.
        QCOMPARE(tried.size(), 1);
        QVERIFY(tried.first().startsWith(QStringLiteral("mailto:")));
        const QString address = QString::fromStdString(Config::supportEmail());
        QVERIFY(content()->mailFallback()->isVisible());
        QCOMPARE(content()->mailFallbackText()->text(),
                 QStringLiteral("No mail program opened. Write to %1 from your own mail and paste the log there.")
                     .arg(address));
        QCOMPARE(content()->copyAddressButton()->text(), QStringLiteral("Copy address"));
        // Keyboard focus has moved from the mail button to the new action, so Enter or Space can't
        // simply try the mail program again.
        QCOMPARE(QApplication::focusWidget(), content()->copyAddressButton());
        // Nothing touched the clipboard, and no alert offers the mail link.
        QTest::qWait(100);
        QCOMPARE(QGuiApplication::clipboard()->text(), before);
        AlertBar* bar = DialogHost::of(window_.get())->alertBar();
        // In the first row the bar may still be confirming the copied log, so it is allowed to
        // show, as long as it doesn't carry the link.
        QVERIFY(!bar->isShowing() || !bar->message().contains(QStringLiteral("mailto:")));
        screenshot(logCopied ? QStringLiteral("logs_dialog_no_mail_program") : QStringLiteral("logs_dialog_no_mail_program_nothing_copied"));

        click(content()->copyAddressButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        // The bar shows a new message once the frame is drawn.
        QTRY_COMPARE(bar->message(), logCopied ? QStringLiteral("Address copied. The log is no longer on the "
                                                                "clipboard: copy it again in Step 1.")
                                               : QStringLiteral("Copied to clipboard"));
        // Copied once more, the address replaces only itself.
        click(content()->copyAddressButton());
        // By now the clipboard holds the address and no longer the log, so the warning about the
        // lost log must not come a second time.
        QTRY_COMPARE(bar->message(), QStringLiteral("Copied to clipboard"));
    }

    void dialogTextsAndFrame() {
        answerLog(QStringLiteral("x"), QStringLiteral("sim"));
        openDialog();
        auto* modal = qobject_cast<QNModal*>(topmostDialog(window_.get()));
        QVERIFY(modal);
        // As tall as its texts, within the box of 500 x 500 it had before.
        QTRY_VERIFY(modal->width() > 0);
        QVERIFY(modal->width() <= 500 && modal->height() <= 500);
        // Neither cut off nor padded: the height is exactly what the layout asks for at this
        // width.
        QCOMPARE(modal->height(), modal->heightForWidth(modal->width()));
        // With room to spare nothing scrolls: the texts are measured beside the scroll bar.
        QCOMPARE(content()->scrollArea()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(modal->title(), QStringLiteral("Application Logs"));
        QCOMPARE(content()->copyButton()->text(), QStringLiteral("Copy to clipboard"));
        QCOMPARE(content()->mailButton()->text(), QString::fromStdString(Config::supportEmail()));
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        QVERIFY(loaded.wait(5000));
        QTest::qWait(400);  // past the scroll to the end
        screenshot(QStringLiteral("logs_dialog"));
        // Its close control closes it, as does a click outside.
        QTest::mouseClick(modal->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(openDialogCount(window_.get()), 0);
        openDialog();
        // The window is 600 x 720 and the modal at most 500 x 500, so the corner at (5, 5) is
        // expected to belong to the barrier around it.
        QWidget* barrier = window_->childAt(5, 5);
        QVERIFY(barrier);
        // mouseClick() takes a position inside the widget it is given, so the window's (5, 5) is
        // converted to the barrier's own coordinates.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, barrier->mapFrom(window_.get(), QPoint(5, 5)));
        QTRY_COMPARE(openDialogCount(window_.get()), 0);
    }

    void mailLinkCarriesTheEncodedPlatformAndVersion_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("environmentLine");
        QTest::newRow("empty platform") << "" << "Environment%3A%20%0AQuarnel%20Orlix%20version%3A%20";
        QTest::newRow("non-ASCII platform") << QString::fromUtf8("Windows 11 – Büro (x64)")
                                            << "Environment%3A%20Windows%2011%20%E2%80%93%20B%C3%BCro%20(x64)"
                                               "%0AQuarnel%20Orlix%20version%3A%20";
    }
    void mailLinkCarriesTheEncodedPlatformAndVersion() {
        QFETCH(QString, platform);
        QFETCH(QString, environmentLine);
        answerLog(QStringLiteral("log"), platform);
        openDialog();
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(content()->logPlatform(), platform);
        click(content()->mailButton());
        // No screen opener is set in this test, so the link takes the normal way through
        // QDesktopServices and ends in urls_.
        QTRY_COMPARE(urls_.opened.size(), 1);

        // FullyEncoded keeps the escapes as they were sent. The default form would decode some of
        // them, and the comparisons with %20 and %0A would fail.
        const QString link = urls_.opened.first().toString(QUrl::FullyEncoded);
        const QString version = state_->auth().currentVersion->version;
        QVERIFY2(link.startsWith(QStringLiteral("mailto:") + QString::fromStdString(Config::supportEmail()) +
                                 QStringLiteral("?subject=Report%20bug%20from%20Orlix&body=List%20all%20steps")),
                 qPrintable(link));
        // One joined search string proves that the version directly follows its label, which two
        // separate searches would not.
        QVERIFY2(link.contains(environmentLine + QUrl::toPercentEncoding(version)), qPrintable(link));
        // No line feed at either end of the body.
        QVERIFY2(link.endsWith(QStringLiteral("%0A%0A(Paste%20the%20log%20here)")), qPrintable(link));
        QVERIFY(!link.contains(QStringLiteral("body=%0A")));
    }

    void largeLogIsCopiedWhole() {
        // About 4 MB of log with non-ASCII text, delivered in one answer.
        QString log;
        const QString line = QString::fromUtf8("[I]  2026-12-15 route 42 status ROUTE_ACTIVE – Zürich ✓ ");
        // size() counts UTF-16 units, so the loop ends just past 4194304 of them; as UTF-8 the log
        // is larger still, since –, ü and ✓ take two or three bytes. The running number makes
        // every line different, so a lost, doubled or swapped piece can't go unnoticed.
        for (int i = 0; log.size() < 4 * 1024 * 1024; ++i) log += line + QString::number(i) + QLatin1Char('\n');
        answerLog(log, QStringLiteral("sim"));
        openDialog();
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        QVERIFY(loaded.wait(60000));
        // The lengths are compared first, so a truncated log fails with two numbers instead of two
        // huge texts.
        QCOMPARE(content()->logContent().size(), log.size());
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), log);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestLogsDialog)
#include "test_logs_dialog.moc"
