// The alert bar's kinds of alert on a real window: a failed open that offers
// its address for copying, the short confirmation, and a plain alert after
// them.
#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_button.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quarnel;

// Drives the alert bar of one window that all tests share, from the call that raises an alert to
// what the bar then shows, copies or hides. A stub opener answers with opens_, so a test decides
// whether openUrl succeeds without starting a browser. Alerts appear only once the event loop
// runs, so tests wait for the shown signal or poll before they read the bar. Since window and bar
// persist, init clears the bar, the clipboard and the flag before each test and row.
class TestAlertBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    bool opens_ = false;

    AlertBar* bar() { return DialogHost::of(window_.get())->alertBar(); }
    // Finds the message widget by its object name, so renaming it in the bar makes this return
    // null and the geometry checks fail.
    QWidget* text() { return bar()->findChild<QWidget*>(QStringLiteral("alertText")); }

private Q_SLOTS:
    void initTestCase() {
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
        applyAppTheme(*qApp);
        setScreenUrlOpener([this](const QString&) { return opens_; });
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 720);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // The stub captures this, so it is removed before the test object goes away.
    void cleanupTestCase() { setScreenUrlOpener({}); }
    void init() {
        bar()->dismiss();
        QApplication::clipboard()->clear();
        opens_ = false;
    }

    // An address that does not open is shown (a very long one without its
    // middle, so the bar stays readable) and copied whole.
    void failedOpenOffersTheAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("profile page") << "https://console.quarnel.example/dashboard/profile/";
        QTest::newRow("long sign-on page")
            << "https://id.northwind.example/sso/start?session=" + QString(1500, u'a') + "&return=end-of-address";
    }
    void failedOpenOffersTheAddress() {
        QFETCH(QString, url);
        QSignalSpy shown(bar(), &AlertBar::shown);
        QVERIFY(!openUrl(url));
        QVERIFY(shown.wait());
        const QString message = bar()->message();
        // With an empty address the text is just the words before it. Cutting them off leaves the
        // shown address, which works as long as the address ends the sentence.
        const QString prefix = t().error.could_not_open_a_browser_open_this_address_yourself_url(QString());
        QVERIFY(message.startsWith(prefix));
        const QString shownUrl = message.mid(prefix.size());
        if (url.size() < 200) {
            QCOMPARE(shownUrl, url);
        } else {
            QVERIFY(shownUrl.size() < 200);
            QVERIFY(shownUrl.contains(QChar(0x2026)));
            // The part before the ellipsis must begin the real address and the part after it must
            // end it: "abc…xyz" is split into "abc" and "xyz". The long row has 1569 characters
            // and takes this branch.
            QVERIFY(url.startsWith(shownUrl.section(QChar(0x2026), 0, 0)));
            QVERIFY(url.endsWith(shownUrl.section(QChar(0x2026), 1)));
        }
        // The message has the bar's width; the actions sit below it.
        QVERIFY(window_->rect().contains(bar()->geometry()));
        QVERIFY(bar()->height() < window_->height() / 3);
        QVERIFY(text()->width() > bar()->width() - 60);
        QNButton* copy = bar()->actionButton();
        QVERIFY(copy->isVisible());
        QVERIFY(copy->mapTo(bar(), QPoint()).y() >= text()->geometry().bottom());
        QVERIFY(!bar()->hidesItself());

        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), url);
        // The click raises a second alert; wait returns true only for a new signal, so the first
        // alert cannot satisfy it.
        QVERIFY(shown.wait());
        QCOMPARE(bar()->message(), t().common.copied_to_clipboard);
        QVERIFY(!bar()->actionButton()->isVisible());
    }

    void successfulOpenSaysNothing() {
        opens_ = true;
        QSignalSpy shown(bar(), &AlertBar::shown);
        QVERIFY(openUrl(QStringLiteral("https://console.quarnel.example/dashboard/plan/")));
        // Gives a late alert 200 ms to appear. The check after it also catches one shown before
        // the wait began.
        QVERIFY(!shown.wait(200));
        QVERIFY(!bar()->isShowing());
    }

    // A confirmation goes sooner than an ordinary alert.
    void confirmationHidesSooner() {
        QElapsedTimer clock;
        showConfirmation(window_.get(), t().common.copied_to_clipboard);
        QTRY_VERIFY(bar()->isShowing());
        clock.start();
        QVERIFY(bar()->hidesItself());
        // Hiding must come at least 500 ms before the ordinary display time. The clock starts only
        // once polling has seen the bar, slightly late, hence the 100 ms allowance on the lower
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->isShowing(), int(AlertBar::kDefaultDisplayTime.count()) - 500);
        QVERIFY(clock.elapsed() >= AlertBar::kConfirmationTime.count() - 100);
    }

    // A plain alert after one with an action is as it always was: the
    // message beside "OK", hiding itself.
    void plainAlertAfterAnActionAlert() {
        int runs = 0;
        showAlertWithAction(window_.get(), QStringLiteral("with action"), {QStringLiteral("Do"), [&runs] { ++runs; }});
        QTRY_VERIFY(bar()->actionButton()->isVisible());
        showAlert(window_.get(), QStringLiteral("plain"));
        QTRY_COMPARE(bar()->message(), QStringLiteral("plain"));
        QVERIFY(!bar()->actionButton()->isVisible());
        QVERIFY(bar()->hidesItself());
        // Moves the button's rectangle from its parent's coordinates into the bar's: x = 10 in a
        // parent at x = 500 becomes 510.
        const QRect ok = bar()->okButton()->geometry().translated(bar()->okButton()->parentWidget()->mapTo(bar(), QPoint()));
        QVERIFY(ok.left() > text()->geometry().right());
        QTest::mouseClick(bar()->okButton(), Qt::LeftButton);
        QVERIFY(!bar()->isShowing());
        // Pressing OK on the plain alert must not run the action left from the alert before it.
        QCOMPARE(runs, 0);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestAlertBar)
#include "test_alert_bar.moc"
