// A page that cannot be opened, on the real window against quarneld-sim: the
// screens' opener fails as a desktop without a browser would, and the alert
// bar names the address and copies it. Pictures go to $QUARNEL_TEST_OUTPUT.
#include "support/sim_process.h"
#include "support/test_main.h"
#include "support/window_test_start.h"

#include "i18n/locale_settings.h"
#include "state/app_router_provider.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/url_opener.h"
#include "ui/window/main_app.h"
#include "ui/window/qn_topbar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quarnel;
using quarnel::test::SimProcess;

class TestOpenUrlFailure : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    std::unique_ptr<SimProcess> sim_;
    MyApp* window_ = nullptr;
    QStringList tried_;

    AlertBar* bar() { return DialogHost::of(window_)->alertBar(); }
    QNButton* copyButton() { return bar()->findChild<QNButton*>(QStringLiteral("alertAction")); }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(50);
        QVERIFY(window_->grab().save(dir + QStringLiteral("/open_url_failure_") + name + QStringLiteral(".png")));
    }
    void chooseMyAccount() {
        QNTopbar* topbar = window_->mainApp()->topbar();
        QTest::mouseClick(topbar->accountButton(), Qt::LeftButton);
        QTRY_VERIFY(topbar->menu());
        QTest::mouseClick(topbar->menu()->entry(QNTopbarItem::myAccount), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() {
        test::startWindowTest();
        sim_ = std::make_unique<SimProcess>();
        QVERIFY2(sim_->start({"--signed-in", "alice@quarnel.example"}), qPrintable(sim_->startError()));
        // A desktop without a browser: the real opener's answer, false.
        setScreenUrlOpener([this](const QString& url) {
            tried_ << url;
            return false;
        });
        state_ = test::makeWindowState();
        window_ = new MyApp(*state_);
        window_->desktop()->setExitFunction([](int) {});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QTRY_COMPARE_WITH_TIMEOUT(state_->router().route, AppRoute::veiledAccess, 10000);
    }
    void cleanupTestCase() {
        setScreenUrlOpener({});
        delete window_;
        state_.reset();
        if (sim_) sim_->stop();
    }

    // "My account" in a desktop without a browser: the alert names the
    // profile page, stays until dismissed, and its action copies the address
    // and says so; in both languages.
    void myAccountThatCannotOpenOffersItsAddress_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("copyLabel");
        QTest::addColumn<QString>("copied");
        QTest::newRow("en") << "en" << "Copy to clipboard" << "Copied to clipboard";
        QTest::newRow("de") << "de" << "In die Zwischenablage kopieren" << "In die Zwischenablage kopiert";
    }
    void myAccountThatCannotOpenOffersItsAddress() {
        QFETCH(QString, locale);
        QFETCH(QString, copyLabel);
        QFETCH(QString, copied);
        LocaleSettings::instance().setLocaleRaw(locale);
        QApplication::clipboard()->clear();
        tried_.clear();
        const QString profile = consoleUrl(QStringLiteral("/dashboard/profile/"));

        chooseMyAccount();
        QCOMPARE(tried_, QStringList{profile});
        shot(QStringLiteral("my_account_") + locale);
        QTRY_VERIFY(bar()->isShowing());
        QCOMPARE(bar()->message(), t().error.could_not_open_a_browser_open_this_address_yourself_url(profile));
        QVERIFY(bar()->message().endsWith(profile));
        // Readable: inside the window, above nothing but the window's bottom.
        QVERIFY(window_->rect().contains(bar()->geometry()));
        QNButton* copy = copyButton();
        QVERIFY(copy && copy->isVisible());
        QCOMPARE(copy->text(), copyLabel);
        QTRY_VERIFY(!copy->isElided());  // once the bar's layout has run
        QVERIFY(bar()->okButton()->isVisible());
        // It waits for the user rather than hiding after the display time.
        bar()->setDisplayTime(std::chrono::milliseconds(150));
        QTest::qWait(400);
        QVERIFY(bar()->isShowing());

        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), profile);
        QTRY_COMPARE(bar()->message(), copied);
        QVERIFY(!copyButton()->isVisible());
        shot(QStringLiteral("copied_") + locale);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->isShowing(), 2000);
        bar()->setDisplayTime(AlertBar::kDefaultDisplayTime);
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestOpenUrlFailure)
#include "test_open_url_failure.moc"
