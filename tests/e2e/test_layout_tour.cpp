// A tour of every screen and dialog of the real window against quarneld-sim,
// in the five languages, at the window's minimum size, at 600 x 720 and (in
// English and German) at 1200 x 720; and again in the dark scheme (English,
// where it also checks that no stop keeps a light surface). At each stop the geometry is checked for
// what a user would see as broken: a text or control cut by its container or
// by the window, two controls or texts on top of each other, a wrapped text
// shorter than its lines, a one-line text or button narrower than its text.
// With QUARNEL_TOUR_DIR set, every stop is also saved there as a PNG.

#include "support/test_main.h"
#include "support/window_steps.h"
#include "support/window_test_start.h"

#include "state/auth_provider.h"

#include "i18n/locale_settings.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_theme.h"
#include "ui/dialogs/url_opener.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

using namespace quarnel;
using namespace std::chrono_literals;

namespace {

// Texts, buttons, inputs: what a user reads or presses.
bool isShown(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w);
}

QString describe(const QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    if (text.isEmpty()) text = w->accessibleName();
    text.replace(u'\n', u' ');
    if (text.size() > 40) text = text.left(37) + QStringLiteral("...");
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A widget's rectangle in `top`'s coordinates.
QRect rectIn(const QWidget* w, const QWidget* top) { return {w->mapTo(top, QPoint(0, 0)), w->size()}; }

bool isViewport(const QWidget* w) {
    auto* area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// Controls that float over the page by design and must not cover anything.
bool isFloating(const QWidget* w) { return w->objectName() == QLatin1String("mapButton"); }

struct Layout {
    QWidget* top;
    QStringList problems;

    void fail(const QString& what) { problems << what; }

    // The part of `top` in which `w` can be seen, or none when it lies in a
    // scroll area (it may scroll out of sight there).
    std::optional<QRect> visibleArea(const QWidget* w) const {
        QRect clip = top->rect();
        for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
            if (isViewport(p)) return std::nullopt;
            clip &= rectIn(p, top);
        }
        return clip;
    }

    void checkOne(QWidget* w) {
        const QRect r = rectIn(w, top);
        if (w->width() <= 0 || w->height() <= 0) {
            fail(QStringLiteral("no room for %1").arg(describe(w)));
            return;
        }
        if (const std::optional<QRect> area = visibleArea(w); area && !area->adjusted(-1, -1, 1, 1).contains(r))
            fail(QStringLiteral("%1 %2 is cut by its container %3").arg(describe(w), rectText(r), rectText(*area)));
        if (w->hasHeightForWidth()) {
            const int needed = w->heightForWidth(w->width());
            if (needed > w->height() + 1)
                fail(QStringLiteral("%1 is %2 high, its lines need %3").arg(describe(w)).arg(w->height()).arg(needed));
        }
        auto* label = qobject_cast<QLabel*>(w);
        const bool oneLine = label ? !label->wordWrap() && !w->hasHeightForWidth() && !qobject_cast<QNElidedLabel*>(w)
                                   : qobject_cast<QAbstractButton*>(w) != nullptr;
        // A kit button cuts a label that does not fit with an ellipsis; only
        // a user's own text (a shrinkable button) may be cut so.
        if (auto* button = qobject_cast<QNButton*>(w); button && button->isElided() && !button->isShrinkable())
            fail(QStringLiteral("%1 is %2 wide and cuts its label").arg(describe(w)).arg(w->width()));
        else if (oneLine && w->minimumSizeHint().width() > w->width() + 1)
            fail(QStringLiteral("%1 is %2 wide, its text needs %3")
                     .arg(describe(w))
                     .arg(w->width())
                     .arg(w->minimumSizeHint().width()));
    }

    void checkOverlaps(const QList<QWidget*>& shown) {
        QHash<QWidget*, QList<QWidget*>> byParent;
        for (QWidget* w : shown) byParent[w->parentWidget()] << w;
        for (const QList<QWidget*>& siblings : std::as_const(byParent))
            for (qsizetype i = 0; i < siblings.size(); ++i)
                for (qsizetype j = i + 1; j < siblings.size(); ++j) {
                    const QRect both = siblings[i]->geometry() & siblings[j]->geometry();
                    if (both.width() > 1 && both.height() > 1)
                        fail(QStringLiteral("%1 and %2 overlap by %3")
                                 .arg(describe(siblings[i]), describe(siblings[j]), rectText(both)));
                }
        for (QWidget* floating : shown) {
            if (!isFloating(floating)) continue;
            const QRect f = rectIn(floating, top);
            for (QWidget* w : shown) {
                if (w == floating || floating->isAncestorOf(w) || w->isAncestorOf(floating)) continue;
                // Only what can be seen counts, and a row of a scrolling column
                // counts where it is with the column scrolled to its end: the
                // user can always scroll it clear of the button from there.
                QRect r = rectIn(w, top);
                for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
                    if (isViewport(p)) {
                        const QScrollBar* bar = static_cast<QAbstractScrollArea*>(p->parentWidget())->verticalScrollBar();
                        r.translate(0, bar->value() - bar->maximum());
                    }
                    r &= rectIn(p, top);
                }
                const QRect both = f & r;
                if (both.width() > 1 && both.height() > 1)
                    fail(QStringLiteral("%1 covers %2 by %3").arg(describe(floating), describe(w), rectText(both)));
            }
        }
    }

    void run() {
        QList<QWidget*> shown;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisible() || !isShown(w)) continue;
            // Inside a control (a button's own parts) the control is what counts.
            bool inControl = false;
            for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
                inControl = inControl || qobject_cast<QAbstractButton*>(p) || qobject_cast<QLineEdit*>(p);
            if (inControl) continue;
            shown << w;
            checkOne(w);
        }
        for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>())
            if (area->isVisible())
                if (const std::optional<QRect> clip = visibleArea(area);
                    clip && !clip->adjusted(-1, -1, 1, 1).contains(rectIn(area, top)))
                    fail(QStringLiteral("scroll area %1 is cut by its container").arg(area->objectName()));
        checkOverlaps(shown);
    }
};

// The share of a picture that lies in near-white 8 x 8 blocks: light text on
// a dark surface has none, a white card or field shows at once.
double lightShare(const QPixmap& picture) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    constexpr int kBlock = 8;
    qint64 blocks = 0, light = 0;
    for (int by = 0; by + kBlock <= image.height(); by += kBlock)
        for (int bx = 0; bx + kBlock <= image.width(); bx += kBlock) {
            ++blocks;
            bool allLight = true;
            for (int y = by; allLight && y < by + kBlock; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = bx; allLight && x < bx + kBlock; ++x) allLight = qGray(line[x]) > 0xD8;
            }
            if (allLight) ++light;
        }
    return blocks ? double(light) / blocks : 0.0;
}

QPixmap shot(QWidget* window, QWidget* root) {
    QPixmap picture = window->grab();
    // A popup menu is a window of its own.
    if (root && root->isWindow() && root != window) {
        QPainter painter(&picture);
        painter.drawPixmap(root->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), root->grab());
    }
    return picture;
}

}  // namespace

class LayoutTour : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> state_;

    test::WindowSteps steps;
    QString shotsDir;

    // The window's minimum size: every screen must fit it.
    static QSize minimumWindow() { return {480, 560}; }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("QUARNEL_SIM").isEmpty(), "QUARNEL_SIM is not set");
        test::startWindowTest();
        AuthProvider::setSsoPollDelay(100ms);
        setScreenUrlOpener([](const QString&) { return true; });
        shotsDir = qEnvironmentVariable("QUARNEL_TOUR_DIR");
        if (!shotsDir.isEmpty()) QVERIFY(QDir().mkpath(shotsDir));
        state_ = test::makeWindowState();
        steps.window = new MyApp(*state_);
        steps.window->show();
        steps.activate();
    }

    void cleanupTestCase() {
        delete steps.window;
        state_.reset();
        steps.stopSim();
    }

    void windowKeepsItsMinimumSize() {
        steps.window->resize(300, 300);
        QTRY_COMPARE(steps.window->size(), minimumWindow());
        steps.window->resize(600, 720);
    }

    // The window's locale (the toolkit's own texts, numbers, dates) is the interface's.
    void windowLocaleFollowsTheLanguage() {
        const QList<std::pair<QString, QLocale::Language>> cases{
            {QStringLiteral("de"), QLocale::German},  {QStringLiteral("es"), QLocale::Spanish},
            {QStringLiteral("fr"), QLocale::French},  {QStringLiteral("it"), QLocale::Italian},
            {QStringLiteral("en"), QLocale::English},
        };
        for (const auto& [code, language] : cases) {
            LocaleSettings::instance().setLocaleRaw(code);
            QCOMPARE(steps.window->locale().language(), language);
            QCOMPARE(QLocale().language(), language);
            // Widgets made afterwards start with it too.
            QWidget later;
            QCOMPARE(later.locale().language(), language);
        }
    }

    void nothingIsCutOrCovered_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true})
            for (const QString& screen : test::WindowSteps::screens())
                QTest::addRow("%s%s", qPrintable(screen), dark ? " dark" : "") << screen << dark;
    }

    void nothingIsCutOrCovered() {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        QStringList languages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
                              QStringLiteral("it")};
        if (dark) languages = QStringList{QStringLiteral("en")};  // the layout is the same; the colours are checked
        if (const QString only = qEnvironmentVariable("QUARNEL_TOUR_LANGUAGES"); !only.isEmpty())
            languages = only.split(u',');
        QNTheme::instance().setChoice(dark ? QNThemeChoice::dark : QNThemeChoice::light);
        const auto lightAgain = qScopeGuard([] { QNTheme::instance().setChoice(QNThemeChoice::light); });
        const QString scheme = dark ? QStringLiteral("-dark") : QString();
        QStringList problems;
        for (const QString& language : languages) {
            steps.setLanguage(language);
            QList<QSize> sizes{minimumWindow(), QSize(600, 720)};
            if (language == QLatin1String("en") || language == QLatin1String("de")) sizes << QSize(1200, 720);
            for (const QSize& size : sizes) {
                steps.window->resize(size);
                // Built in this language at this size, as a user would open it.
                steps.reach(screen);
                if (QTest::currentTestFailed()) return;
                QWidget* root = steps.root;
                QVERIFY2(root, qPrintable(QStringLiteral("cannot reach ") + screen));
                const QString where = QStringLiteral("%1%5 %2 %3x%4")
                                          .arg(screen, language)
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(scheme);
                // A screen whose least size exceeds the window's keeps the window larger.
                if (!QTest::qWaitFor([&] { return steps.window->size() == size; }, 1000))
                    problems << where + QStringLiteral(": the window cannot take this size, it stays ") +
                                    rectText(steps.window->rect());
                // Read once the layouts have settled: a busy machine can leave a
                // layout pending, and the loading screen changes as it retries.
                Layout layout{root, {}};
                // Its problems, if any, are reported below.
                (void)QTest::qWaitFor(
                    [&] {
                        layout = Layout{root, {}};
                        layout.run();
                        return layout.problems.isEmpty();
                    },
                    2000);
                const QPixmap picture = shot(steps.window, root);
                if (!shotsDir.isEmpty())
                    picture.save(QDir(shotsDir).filePath(QStringLiteral("%1-%2-%3x%4%5.png")
                                                             .arg(screen, language)
                                                             .arg(size.width())
                                                             .arg(size.height())
                                                             .arg(scheme)));
                // Dark means dark all over: no dialog, card or field left white.
                if (dark && lightShare(picture) > 0.01)
                    problems << where + QStringLiteral(": %1% of the picture is near white")
                                            .arg(lightShare(picture) * 100, 0, 'f', 1);
                // A dialog lies inside the window; what it holds is checked within it.
                if (root != steps.window && !root->isWindow() &&
                    !steps.window->rect().contains(rectIn(root, steps.window)))
                    problems << where + QStringLiteral(": the dialog leaves the window ") +
                                    rectText(rectIn(root, steps.window));
                // A dialog short of its maximum and of the window's room has no reason to scroll.
                if (auto* modal = qobject_cast<QNModal*>(root)) {
                    const bool roomLeft = modal->height() < modal->maximumHeight() &&
                                          modal->height() + 2 * 24 < steps.window->height();
                    for (QAbstractScrollArea* area : modal->findChildren<QAbstractScrollArea*>()) {
                        if (roomLeft && area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                            problems << where + QStringLiteral(": the dialog scrolls though it has room");
                    }
                }
                for (const QString& problem : std::as_const(layout.problems)) problems << where + QStringLiteral(": ") + problem;
            }
        }
        steps.setLanguage(QStringLiteral("en"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(LayoutTour)
#include "test_layout_tour.moc"
