// How a view follows state: bindState with state objects and the language,
// and LoadPlace's spinner / failure with Retry / content.
#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "ui/components/load_place.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/state_binding.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quarnel;

namespace {

// A state object as the views see one: it says when it changed.
class Source : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The call to bindState names only the object and not the signal, so the name of this signal
    // is part of what the two agree on.
    void changed();
};

}  // namespace

// init() and cleanup() run around each test function and each data row, so a row never sees
// widgets from another. The places are locals of the test functions and are destroyed before
// cleanup() deletes the host they were built in.
class TestLoadPlace : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host_;
    // Owned by host_ and valid only as long as it. init() sets both together.
    QVBoxLayout* layout_ = nullptr;
    int retries_ = 0;

    std::unique_ptr<LoadPlace> makePlace() {
        LoadPlace::Parts parts;
        parts.content = [](QWidget* parent) {
            auto* label = new QLabel(QStringLiteral("the list"), parent);
            label->setObjectName(QStringLiteral("content"));
            return label;
        };
        parts.failureText = [](const QString& error) { return error + QStringLiteral("!"); };
        parts.retry = [this] { ++retries_; };
        parts.spinnerName = QStringLiteral("spinner");
        return std::make_unique<LoadPlace>(host_.get(), layout_, std::move(parts));
    }
    // Gives a null string when no failure is on screen, so a comparison with an expected text
    // fails instead of crashing.
    QString shownError() const {
        auto* label = host_->findChild<QLabel*>(QStringLiteral("loadError"));
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    // English is set before anything is built, because one test compares the button with the
    // literal "Retry".
    void init() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        host_ = std::make_unique<QWidget>();
        layout_ = new QVBoxLayout(host_.get());
        retries_ = 0;
        host_->show();
    }
    // The host goes first, so that the change of language finds none of the test's widgets left to
    // update.
    void cleanup() {
        host_.reset();
        LocaleSettings::instance().setLocale(AppLocale::en);
    }

    // The update runs at once, after every change of any source, and not
    // once its owner is gone.
    void bindStateFollowsEverySource_data() {
        // Both rows bind the same two sources and differ only in which of them changes. That shows
        // each source triggers the update by itself.
        QTest::addColumn<bool>("byLanguage");
        QTest::newRow("state object") << false;
        QTest::newRow("language") << true;
    }
    void bindStateFollowsEverySource() {
        QFETCH(bool, byLanguage);
        Source source;
        auto owner = std::make_unique<QObject>();
        int runs = 0;
        bindState(owner.get(), [&runs] { ++runs; }, language(), &source);
        // Nothing has changed yet, so this one run was made by bindState itself.
        QCOMPARE(runs, 1);
        const auto change = [&] {
            if (byLanguage) {
                // Switching back and forth makes every call a real change. Starting from English,
                // the three calls go to German, English and German again.
                const bool german = LocaleSettings::instance().currentLocale() == AppLocale::de;
                LocaleSettings::instance().setLocale(german ? AppLocale::en : AppLocale::de);
            } else {
                Q_EMIT source.changed();
            }
        };
        change();
        QCOMPARE(runs, 2);
        change();
        QCOMPARE(runs, 3);
        // The binding must end with its owner although both sources are still alive. The change
        // that follows therefore leaves the count at 3.
        owner.reset();
        change();
        QCOMPARE(runs, 3);
    }

    // Each shape is built when it becomes due and kept while it stays.
    void buildsOnlyWhenTheShapeChanges() {
        auto place = makePlace();
        QVERIFY(!place->shows());
        place->show(LoadPlace::Shape::loading);
        QVERIFY(host_->findChild<QNLoadingIcon*>(QStringLiteral("spinner")));
        // Kept to compare addresses: showing the same shape again must return this very widget, so
        // that a running spinner is not replaced.
        QWidget* spinner = place->current();
        place->show(LoadPlace::Shape::loading);
        QCOMPARE(place->current(), spinner);

        place->show(LoadPlace::Shape::failed, QStringLiteral("Network is down"));
        QCOMPARE(place->shape(), LoadPlace::Shape::failed);
        QCOMPARE(shownError(), QStringLiteral("Network is down!"));
        QNButton* retry = place->retryButton();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QWidget* failure = place->current();
        place->show(LoadPlace::Shape::failed, QStringLiteral("Network is down"));
        QCOMPARE(place->current(), failure);
        // The shape alone does not decide whether to rebuild. It is failed both times, but another
        // error text has to give another widget, while the same text above kept the old one.
        place->show(LoadPlace::Shape::failed, QStringLiteral("Timed out"));
        QVERIFY(place->current() != failure);
        QCOMPARE(shownError(), QStringLiteral("Timed out!"));

        place->show(LoadPlace::Shape::content);
        QVERIFY(!place->retryButton());
        QCOMPARE(place->current()->objectName(), QStringLiteral("content"));
        // The old shapes are gone after the turn they were replaced in.
        QTRY_VERIFY(!host_->findChild<QLabel*>(QStringLiteral("loadError")));
        // A single check is enough. The spinner was replaced before the failure was, and the wait
        // above has already let the event loop run.
        QVERIFY(!host_->findChild<QNLoadingIcon*>(QStringLiteral("spinner")));
    }

    // Retry stays on screen, busy, until the attempt has ended: the loading
    // in between shows no spinner.
    void retryShowsItTriesUntilTheAnswer_data() {
        QTest::addColumn<int>("answer");  // LoadPlace::Shape
        QTest::addColumn<QString>("error");
        // The rows differ in what becomes of the button: the same error keeps it, another error
        // builds a new one, and content leaves none.
        QTest::newRow("the same failure") << int(LoadPlace::Shape::failed) << QStringLiteral("Network is down");
        QTest::newRow("another failure") << int(LoadPlace::Shape::failed) << QStringLiteral("Timed out");
        QTest::newRow("loaded") << int(LoadPlace::Shape::content) << QString();
    }
    void retryShowsItTriesUntilTheAnswer() {
        QFETCH(int, answer);
        QFETCH(QString, error);
        auto place = makePlace();
        place->show(LoadPlace::Shape::failed, QStringLiteral("Network is down"));
        QNButton* retry = place->retryButton();
        QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
        QCOMPARE(retries_, 1);
        QVERIFY(retry->isLoading());
        // A second press while it tries asks nothing more.
        retry->click();
        QCOMPARE(retries_, 1);

        // The place is told to load but keeps reporting failed, with the same button still busy. A
        // caller may thus pass on its loading state during a retry without wiping the message off
        // the screen.
        place->show(LoadPlace::Shape::loading);
        QCOMPARE(place->shape(), LoadPlace::Shape::failed);
        QCOMPARE(place->retryButton(), retry);
        QVERIFY(retry->isLoading());
        QVERIFY(!host_->findChild<QNLoadingIcon*>(QStringLiteral("spinner")));

        place->show(LoadPlace::Shape(answer), error);
        QCOMPARE(place->shape(), LoadPlace::Shape(answer));
        if (answer == int(LoadPlace::Shape::content)) {
            QVERIFY(!place->retryButton());
        } else {
            QVERIFY(place->retryButton());
            QVERIFY(!place->retryButton()->isLoading());
            // Both sides must agree. With the same error the button is the old one, true and true.
            // With "Timed out" it is a new one, false and false. The old pointer is only compared
            // here and not followed, since its button may have been replaced.
            QCOMPARE(place->retryButton() == retry, error == QStringLiteral("Network is down"));
            QCOMPARE(shownError(), error + QStringLiteral("!"));
        }
    }

    // Retry's text follows the language.
    void retryFollowsTheLanguage() {
        auto place = makePlace();
        place->show(LoadPlace::Shape::failed, QStringLiteral("x"));
        // No show() follows the change, so the text must have been updated on the existing button.
        LocaleSettings::instance().setLocale(AppLocale::de);
        QCOMPARE(place->retryButton()->text(), t().common.retry);
        // Guards the comparison above, which would also pass if the German text were the same as
        // the English one.
        QVERIFY(place->retryButton()->text() != QStringLiteral("Retry"));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestLoadPlace)
#include "test_load_place.moc"
