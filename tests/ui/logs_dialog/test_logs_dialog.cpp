// The logs / bug-report dialog against quarneld-sim: the clipboard before and
// after the log arrives, the mail link, and a log of several megabytes.

#include "client/rpc_client.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/rpc_transport.h"
#include "state/app_state.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "support/sim_session.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_icon_button.h"
#include "ui/components/qn_modal.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/screens/logs_dialog/logs_dialog.h"

#include <QApplication>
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

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

class TestLogsDialog : public QObject {
    Q_OBJECT

    // This test case's own state, made before and gone after everything below.
    std::unique_ptr<AppState> state_ = std::make_unique<AppState>();

    test::SimSession session_;
    SimProcess& sim_ = session_.sim();
    std::unique_ptr<QWidget> window_;
    UrlRecorder urls_;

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
        const nlohmann::json data = {{"content", content.toStdString()}, {"platform", platform.toStdString()}};
        const QString reply =
            sim_.command(QStringLiteral("answer get_log ") + QString::fromStdString(data.dump()), 20000);
        QVERIFY2(reply.startsWith(QStringLiteral("OK")), qPrintable(reply));
    }

    void click(QNButton* button) {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, button->height() / 2));
    }

    void screenshot(const QString& name) {
        const QString dir = QString::fromLocal8Bit(qgetenv("QUARNEL_TEST_OUTPUT"));
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QVERIFY(window_->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(session_.start(*state_, {"--signed-in", "alice@quarnel.example"}), qPrintable(session_.error()));
        QCoro::waitFor(state_->auth().checkVersion());
        QVERIFY(state_->auth().currentVersion);
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &urls_, "open");
    }

    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        window_.reset();
        state_->client().reset();
    }

    void init() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        urls_.opened.clear();
        QGuiApplication::clipboard()->clear();
        sim_.command(QStringLiteral("clear"));
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 720);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() { window_.reset(); }

    void copiesThePlaceholderUntilTheLogArrives() {
        LocaleSettings::instance().setLocale(AppLocale::de);
        answerLog(QStringLiteral("line one\nline two"), QStringLiteral("sim"));
        const auto slow = sim_.latency(1500);
        QVERIFY(slow.ok());
        openDialog();
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        AlertBar* bar = DialogHost::of(window_.get())->alertBar();
        QVERIFY(!bar->isShowing());
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Wird geladen"));
        // Copying says so, in the interface language, over the open dialog.
        QTRY_VERIFY(bar->isShowing());
        QCOMPARE(bar->message(), t().common.copied_to_clipboard);
        QVERIFY(bar->message() != QStringLiteral("Copied to clipboard"));
        QCOMPARE(openDialogCount(window_.get()), 1);

        QVERIFY(loaded.wait(10000));
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line one\nline two"));
    }

    void dialogTextsAndFrame() {
        answerLog(QStringLiteral("x"), QStringLiteral("sim"));
        openDialog();
        auto* modal = qobject_cast<QNModal*>(topmostDialog(window_.get()));
        QVERIFY(modal);
        // As tall as its texts, within the box of 500 x 500 it had before.
        QTRY_VERIFY(modal->width() > 0);
        QVERIFY(modal->width() <= 500 && modal->height() <= 500);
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
        QWidget* barrier = window_->childAt(5, 5);
        QVERIFY(barrier);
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
        QTRY_COMPARE(urls_.opened.size(), 1);

        const QString link = urls_.opened.first().toString(QUrl::FullyEncoded);
        const QString version = state_->auth().currentVersion->version;
        QVERIFY2(link.startsWith(QStringLiteral("mailto:") + QString::fromStdString(Config::supportEmail()) +
                                 QStringLiteral("?subject=Report%20bug%20from%20Orlix&body=List%20all%20steps")),
                 qPrintable(link));
        QVERIFY2(link.contains(environmentLine + QUrl::toPercentEncoding(version)), qPrintable(link));
        // No line feed at either end of the body.
        QVERIFY2(link.endsWith(QStringLiteral("%0A%0A(Paste%20the%20log%20here)")), qPrintable(link));
        QVERIFY(!link.contains(QStringLiteral("body=%0A")));
    }

    void largeLogIsCopiedWhole() {
        // About 4 MB of log with non-ASCII text, delivered in one answer.
        QString log;
        const QString line = QString::fromUtf8("[I]  2026-12-15 route 42 status ROUTE_ACTIVE – Zürich ✓ ");
        for (int i = 0; log.size() < 4 * 1024 * 1024; ++i) log += line + QString::number(i) + QLatin1Char('\n');
        answerLog(log, QStringLiteral("sim"));
        openDialog();
        QSignalSpy loaded(content(), &LogsDialogContent::logLoaded);
        QVERIFY(loaded.wait(60000));
        QCOMPARE(content()->logContent().size(), log.size());
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), log);
    }

    void unreadableLogKeepsThePlaceholder() {
        sim_.command(QStringLiteral("error get_log generic boom stack"));
        openDialog();
        QTest::qWait(300);
        click(content()->copyButton());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Loading"));
    }
};

QTEST_MAIN(TestLogsDialog)
#include "test_logs_dialog.moc"
