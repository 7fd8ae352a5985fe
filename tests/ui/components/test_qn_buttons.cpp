/*
 * Puts QNButton through its states and checks what a user can trigger, what is painted, how wide
 * it grows and what assistive tools read. Qt Test calls the private slots one by one; a slot
 * ending in _data fills a table, and the slot of the same name then runs once per row. Looks are
 * judged in two ways: by getters such as effectiveTextStyle(), and by rendering the button and
 * reading single pixels. Tests that depend on laid-out sizes show a window and wait until it is
 * exposed before they measure or click.
 */
#include "support/test_main.h"
#include "support/widget_image.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_loading_icon.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace quarnel;
using quarnel::test::grabWidget;

// Table columns store values by meta type, so addColumn and QFETCH need the enum registered, here
// outside any namespace and by its full name.
Q_DECLARE_METATYPE(quarnel::QNButtonType)

namespace {

// Colours drawn with antialiasing and gradients land near, not on, the value.
bool near(QColor a, QColor b, int tolerance = 6) {
    // The tolerance holds per channel, alpha included: with 6, a red of 250 matches 255 and 248
    // does not. A transparent pixel therefore never passes for an opaque colour with the same red,
    // green and blue.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace

// Buttons made with new are handed to a layout, so the window deletes them; those on the stack
// have no parent and go at the end of their test.
class TestQNButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the first test and skips the others if it fails. The theme is set
    // on the application, so later tests rely on it without setting it again.
    void initTestCase() { QVERIFY(applyAppTheme(*qApp)); }

    // What a user can trigger: only a button with an action that is neither
    // disabled nor loading reacts, by mouse and by keyboard alike.
    void inertButtonsIgnoreClicksAndKeys_data() {
        // Four types in four states make 16 rows. "expected" counts runs per input, not per test:
        // 1 for a ready button, 0 for an inert one.
        QTest::addColumn<QNButtonType>("type");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("expected");
        const QList<std::pair<const char*, QNButtonType>> types = {{"primary", QNButtonType::primary},
                                                                   {"secondary", QNButtonType::secondary},
                                                                   {"select", QNButtonType::select},
                                                                   {"link", QNButtonType::link}};
        for (const auto& [name, type] : types) {
            QTest::addRow("%s ready", name) << type << false << false << true << 1;
            QTest::addRow("%s disabled", name) << type << true << false << true << 0;
            QTest::addRow("%s loading", name) << type << false << true << true << 0;
            QTest::addRow("%s without action", name) << type << false << false << false << 0;
        }
    }
    void inertButtonsIgnoreClicksAndKeys() {
        QFETCH(QNButtonType, type);
        QFETCH(bool, disabled);
        QFETCH(bool, loading);
        QFETCH(bool, withAction);
        QFETCH(int, expected);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int runs = 0;
        auto* button = new QNButton(QStringLiteral("Login"), type);
        // The constructor got no action, so the "without action" rows stay inert although they are
        // neither disabled nor loading.
        if (withAction) button->setAction([&runs] { ++runs; });
        button->setDisabled(disabled);
        button->setLoading(loading);
        layout->addWidget(button);
        window.show();
        // mouseClick without a position aims at the middle of the widget, so the layout must have
        // given the button its size first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Any connection to triggered() counts as an action, a spy too: only with one.
        std::optional<QSignalSpy> triggered;
        if (withAction) triggered.emplace(button, &QNButton::triggered);

        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        // One click and two keys make three inputs: a ready row expects 3 * 1 = 3 runs, an inert
        // row 3 * 0 = 0. If Space ran the action on both press and release, the count would be 4.
        QCOMPARE(runs, 3 * expected);
        if (triggered) QCOMPARE(triggered->count(), 3 * expected);
        // The state getter and the cursor must agree with what the inputs did, so an inert button
        // does not show the pointing hand.
        QCOMPARE(button->isInert(), expected == 0);
        QCOMPARE(button->cursor().shape(), expected ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    // A screen may connect a handler instead of setting an action; that also makes the button live.
    void connectedSignalCountsAsAction() {
        QNButton button(QStringLiteral("OK"));
        QVERIFY(button.isInert());
        int runs = 0;
        // Connecting is enough to turn the button live; no setter is called between the two
        // isInert() checks. The connection is to clicked, while the test above counts triggered.
        connect(&button, &QNButton::clicked, this, [&runs] { ++runs; });
        QVERIFY(!button.isInert());
        // Without a layout the size is set by hand, so the click lands well inside the button.
        button.resize(100, 44);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
    }

    void loadingPrimaryIsGreyAndSpins() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The empty action is needed: without one the button would count as inert before loading
        // even starts.
        auto* button = new QNButton(QStringLiteral("Login"), QNButtonType::primary, [] {});
        // At 240 pixels a short centred label leaves free fill on its left, so the probe at x = 30
        // meets the pill and not a letter.
        button->setFixedWidth(240);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The spinner is a child from the start and merely hidden, so this pointer stays good
        // while loading goes on and off.
        auto* spinner = button->findChild<QNLoadingIcon*>();
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());
        const QPoint fillPoint(30, button->height() / 2);  // left of the label, inside the pill
        // The tolerance is 12 here and the default 6 for the loading grey below.
        QVERIFY(near(grabWidget(*button, QWidget::DrawChildren).pixelColor(fillPoint), colors::accent, 12));

        button->setLoading(true);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isAnimating());
        QCOMPARE(spinner->color(), colors::white);
        QVERIFY(near(grabWidget(*button, QWidget::DrawChildren).pixelColor(fillPoint), colors::disabled));
        // The spinner follows the label, 5 pixels after it, inside the button.
        QVERIFY(spinner->geometry().right() < button->width() - 16);
        // With a width of 240 the spinner has to start right of x = 120 and end left of 240 - 16 =
        // 224.
        QVERIFY(spinner->x() > button->width() / 2);

        button->setLoading(false);
        QVERIFY(!spinner->isVisible());
        // Hiding is not enough: the animation has to stop too, or it would keep running unseen.
        QVERIFY(!spinner->isAnimating());
    }

    void secondaryOutlineAndDisabledLook() {
        QNButton button(QStringLiteral("Cancel"), QNButtonType::secondary, [] {});
        button.resize(160, 44);
        // DrawChildren without DrawWindowBackground leaves the window's background out, so what
        // the button does not paint stays transparent and alpha 0 proves there is no fill.
        QImage img = grabWidget(button, QWidget::DrawChildren);
        const QPoint topEdge(80, 0);
        const QPoint inside(40, 22);
        // The tolerance is wide because row 0 is the outermost row of an antialiased line, which
        // may cover it in part. The disabled outline gets even more room below, 60.
        QVERIFY(near(img.pixelColor(topEdge), colors::ink, 40));
        QCOMPARE(img.pixelColor(inside).alpha(), 0);  // no fill by default
        QCOMPARE(button.effectiveTextStyle().color, colors::ink);

        // Disabled: lighter than enabled, a grey outline and label and no fill.
        button.setDisabled(true);
        img = grabWidget(button, QWidget::DrawChildren);
        QCOMPARE(img.pixelColor(inside).alpha(), 0);
        QVERIFY(near(img.pixelColor(topEdge), colors::disabled, 60));
        QCOMPARE(button.effectiveTextStyle().color, colors::disabled);
        // Busy: the grey pill with a white label.
        button.setDisabled(false);
        // Disabled is switched off first so that the two states cannot mix: disabled leaves the
        // inside empty, loading fills it with grey.
        button.setLoading(true);
        img = grabWidget(button, QWidget::DrawChildren);
        QVERIFY(near(img.pixelColor(inside), colors::disabled));
        QVERIFY(near(img.pixelColor(QPoint(80, 1)), colors::disabled, 40));  // grey to the edge, no ink outline
        QCOMPARE(button.effectiveTextStyle().color, colors::white);
        button.setLoading(false);

        button.setDisabled(false);
        // A background and a border given by the caller replace those of the type, here turning an
        // outlined button into a plain white one.
        button.setBackgroundColor(Qt::white);
        button.setBorder(QPen(Qt::NoPen));
        img = grabWidget(button, QWidget::DrawChildren);
        QVERIFY(near(img.pixelColor(inside), Qt::white));
        QVERIFY(img.pixelColor(QPoint(80, 0)).red() > 200);  // no ink line on top
    }

    void selectKeepsInkWhileLoadingAndGreysWhenDisabled() {
        QNButton button(QStringLiteral("Germany"), QNButtonType::select, [] {});
        button.setLoading(true);
        // This type treats the two inert states differently: loading blocks it but keeps the ink
        // label and shows no spinner, while disabled turns the label grey.
        QCOMPARE(button.effectiveTextStyle().color, colors::ink);
        QVERIFY(button.isInert());
        // The button is never shown, so isVisible() would be false in any case and prove nothing.
        // isVisibleTo() asks whether the spinner would appear if the button did.
        QVERIFY(!button.findChild<QNLoadingIcon*>()->isVisibleTo(&button));
        button.setLoading(false);
        button.setDisabled(true);
        QCOMPARE(button.effectiveTextStyle().color, colors::disabled);
    }

    void linkGreysWhenInert() {
        QNButton button(QStringLiteral("Sign up"), QNButtonType::link, [] {});
        QCOMPARE(button.effectiveTextStyle().color, colors::link);
        // The underline is an optional field; a style that leaves it unset counts as false and
        // fails here.
        QVERIFY(button.effectiveTextStyle().underline.value_or(false));
        button.setLoading(true);
        // Unlike a select button, a link turns grey while loading.
        QCOMPARE(button.effectiveTextStyle().color, colors::disabled);
    }

    void smallButtonHasFullyRoundedEnds() {
        QNButton button(QStringLiteral("Connect"), QNButtonType::primary, [] {});
        button.setButtonHeight(25);
        button.resize(120, 25);
        // The radius equals the full height, twice the 12.5 that the ends of a 25 pixel button can
        // show, so the pixels below check what is really drawn.
        QCOMPARE(button.cornerRadius(), 25.0);
        const QImage img = grabWidget(button, QWidget::DrawChildren);
        // The left end is a circle of radius 12.5 around (12.5, 12.5). The middle of pixel (1, 1)
        // is about 15.6 away and that of (4, 1) about 13.6, so both lie outside and must be fully
        // transparent.
        QCOMPARE(img.pixelColor(1, 1).alpha(), 0);     // corner cut away
        QCOMPARE(img.pixelColor(4, 1).alpha(), 0);     // outside a 12.5 radius, inside any smaller one
        QCOMPARE(img.pixelColor(12, 12).alpha(), 255); // centre of the left end
        QCOMPARE(img.pixelColor(60, 1).alpha(), 255);  // straight top edge
    }

    void iconSizeFollowsFontSize_data() {
        // The icon is 1.2 times the font size: 12 gives 14.4 and 15 gives 18. The default rows
        // expect 21.6, which is 1.2 * 18.
        QTest::addColumn<QNButtonType>("type");
        QTest::addColumn<qreal>("fontSize");  // 0: no given style
        QTest::addColumn<qreal>("expected");
        QTest::newRow("primary default") << QNButtonType::primary << 0.0 << 21.6;
        QTest::newRow("primary size 12") << QNButtonType::primary << 12.0 << 14.4;
        QTest::newRow("secondary default") << QNButtonType::secondary << 0.0 << 21.6;
        QTest::newRow("secondary size 15") << QNButtonType::secondary << 15.0 << 18.0;
    }
    void iconSizeFollowsFontSize() {
        QFETCH(QNButtonType, type);
        QFETCH(qreal, fontSize);
        QFETCH(qreal, expected);
        QNButton button(QStringLiteral("Plan"), type, [] {});
        // A font size of 0 skips setTextStyle altogether, so those rows test the type's own style
        // and not a style with size 0.
        if (fontSize > 0) {
            QNTextStyle style;
            style.fontSize = fontSize;
            button.setTextStyle(style);
        }
        // Products with 1.2 have no exact binary form, so the comparison allows for rounding.
        QVERIFY(qFuzzyCompare(button.iconSize(), expected));
        button.setLoading(true);
        auto* spinner = button.findChild<QNLoadingIcon*>();
        QVERIFY(qFuzzyCompare(spinner->iconSize(), expected));
        // The natural width makes room for label, gap and icon.
        button.setLoading(false);
        // Measured with loading off and before the icon is set, so the difference below comes from
        // the icon alone.
        const int plain = button.sizeHint().width();
        button.setTrailingIcon(QNIconGlyph::more);
        // The icon adds a gap of 5 plus its size rounded up: 21.6 gives 5 + 22 = 27 pixels, 14.4
        // gives 5 + 15 = 20.
        QCOMPARE(button.sizeHint().width(), plain + 5 + int(std::ceil(expected)));
    }

    void givenStyleMergesOverTypeStyle() {
        QNButton button(QStringLiteral("User"), QNButtonType::secondary, [] {});
        QNTextStyle style;
        // Colour is the one field given; size and weight stay unset and must come from the type,
        // 18 and bold. The fallbacks below, 0 and Normal, differ from those values, so a field
        // left unset fails.
        style.color = Qt::white;
        button.setTextStyle(style);
        const QNTextStyle s = button.effectiveTextStyle();
        QCOMPARE(s.color, QColor(Qt::white));
        QCOMPARE(s.fontSize.value_or(0), 18.0);
        QCOMPARE(s.weight.value_or(QFont::Normal), QFont::Bold);
    }

    void widthModes() {
        QWidget window;
        window.resize(400, 200);
        auto* layout = new QVBoxLayout(&window);
        auto* natural = new QNButton(QStringLiteral("Login"), QNButtonType::primary, [] {});
        auto* fill = new QNButton(QStringLiteral("Login"), QNButtonType::primary, [] {});
        fill->setFillWidth(true);
        auto* fixed = new QNButton(QStringLiteral("Login"), QNButtonType::primary, [] {});
        fixed->setFixedWidth(150);
        // No alignment is passed, so each button's own width setting decides whether it stretches
        // in the 400 pixel window.
        for (auto* b : {natural, fill, fixed}) layout->addWidget(b);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(natural->width(), natural->sizeHint().width());
        // The layout's margins depend on the style, so they are read back here and not written as
        // numbers.
        QCOMPARE(fill->width(), window.contentsRect().width() - layout->contentsMargins().left() -
                                    layout->contentsMargins().right());
        QCOMPARE(fixed->width(), 150);
        QCOMPARE(natural->height(), QNButton::kDefaultHeight);
    }

    // A label a little too wide for its button is set a little smaller
    // rather than cut; one far too wide is cut with an ellipsis; a user's
    // text (shrinkable) keeps its size and is cut.
    void tightLabelShrinksBeforeItIsCut_data() {
        QTest::addColumn<int>("spare");  // button width beyond the label at 18 px
        QTest::addColumn<bool>("shrinkable");
        QTest::addColumn<bool>("elided");
        QTest::addColumn<bool>("smaller");
        // A negative spare makes the button narrower than its natural width. In no row are
        // "elided" and "smaller" both true: a label is either shrunk or cut.
        QTest::newRow("fits") << 4 << false << false << false;
        QTest::newRow("a little short") << -12 << false << false << true;
        QTest::newRow("far too short") << -60 << false << true << false;
        QTest::newRow("user text, a little short") << -12 << true << true << false;
    }
    void tightLabelShrinksBeforeItIsCut() {
        QFETCH(int, spare);
        QFETCH(bool, shrinkable);
        QFETCH(bool, elided);
        QFETCH(bool, smaller);
        QNButton button(QStringLiteral("Verbinden"), QNButtonType::primary, [] {});
        button.setShrinkable(shrinkable);
        // The natural width is taken before any width is fixed, as the base for both the button's
        // width and the label's expected length.
        const int natural = button.sizeHint().width();
        button.setFixedWidth(natural + spare);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.isElided(), elided);
        // What is drawn: the label's ink spans less than its natural width when smaller.
        const QImage img = button.grab().toImage();
        // The scan looks for the near-white label in the middle third of the height. These start
        // values mean "nothing found": without a matching pixel right stays -1, below left, and
        // the check after the loop fails.
        int left = img.width(), right = -1;
        // Inside the rounded ends, which the window behind shows white.
        for (int x = 8; x < img.width() - 8; ++x)
            for (int y = img.height() / 3; y < 2 * img.height() / 3; ++y)
                if (qRed(img.pixel(x, y)) > 240 && qBlue(img.pixel(x, y)) > 240 &&
                    qGreen(img.pixel(x, y)) > 240) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(right > left);
        const int labelAt18 = natural - 2 * 16;  // less the primary button's padding
        // The 8 pixels of slack lie between the two cases. A label of 100 with 12 pixels missing
        // has room for 88, which is below 92, while an unshrunk one must span at least 92. Cut
        // labels are measured by neither branch.
        if (smaller) QVERIFY2(right - left < labelAt18 - 8, qPrintable(QString::number(right - left)));
        else if (!elided) QVERIFY2(right - left >= labelAt18 - 8, qPrintable(QString::number(right - left)));
    }

    void replacementContentIsShownAlone() {
        QNButton button(QStringLiteral("hidden label"), QNButtonType::secondary, [] {});
        auto* content = new QWidget;
        content->setFixedSize(30, 20);
        // The content has no parent yet; setContent makes it a child of the button, which then
        // deletes it.
        button.setContent(content);
        button.setAccessibleName(QStringLiteral("Account"));
        button.resize(100, 44);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(content->parentWidget(), &button);
        // The content keeps its own size and is centred, not stretched to 100 by 44. The check
        // below allows one pixel for rounding.
        QCOMPARE(content->size(), QSize(30, 20));
        QVERIFY((content->geometry().center() - button.rect().center()).manhattanLength() <= 1);
        // Clicks on the content reach the button.
        int runs = 0;
        button.setAction([&runs] { ++runs; });
        QTest::mouseClick(&button, Qt::LeftButton, {}, content->geometry().center());
        QCOMPARE(runs, 1);
    }

    void accessibleNameIsTheLabel_data() {
        QTest::addColumn<QNButtonType>("type");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("link") << QNButtonType::link << QAccessible::Link;
        QTest::newRow("primary") << QNButtonType::primary << QAccessible::PushButton;
        QTest::newRow("secondary") << QNButtonType::secondary << QAccessible::PushButton;
    }
    void accessibleNameIsTheLabel() {
        QFETCH(QNButtonType, type);
        QFETCH(QAccessible::Role, role);
        QNButton button(QStringLiteral("Forgot your password?"), type, [] {});
        // Qt owns the interface, so it is not deleted here. It reads the live button, so the name
        // follows setText without a new query.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Forgot your password?"));
        QCOMPARE(iface->role(), role);
        button.setText(QStringLiteral("Cancel"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Cancel"));
        // Loading: announced busy, still named, and a press does nothing.
        QVERIFY(!iface->state().busy);
        int runs = 0;
        button.setAction([&runs] { ++runs; });
        button.setLoading(true);
        QVERIFY(iface->state().busy);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Cancel"));
        // An assistive tool presses through this interface, with no mouse or key event, so the
        // loading state has to block this way in as well.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(runs, 0);
        button.setLoading(false);
        QVERIFY(!iface->state().busy);
        // The same press runs the action once loading ends, which shows that the 0 above came from
        // the loading state and not from a dead interface.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(runs, 1);
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its moc output included at the end; it holds
// the slot table that Qt Test walks.
QUARNEL_TEST_WIDGETS_MAIN(TestQNButtons)
#include "test_qn_buttons.moc"
