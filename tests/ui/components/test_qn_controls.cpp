/*
 * Puts inputs, focus marks, error lines, spinners, frames, a scroll bar and page layouts into
 * small windows and measures what comes out. Events are sent straight to the widgets; states that
 * must change at once are checked directly, while those that settle later, through a posted
 * relayout or a fade, are awaited with the QTRY macros. Expected positions are mostly sums of the
 * sizes given in the same test. Two tests switch the language in the LocaleSettings singleton,
 * which outlives them, and set it back to English, because the English wording is checked
 * literally.
 */
#include "i18n/locale_settings.h"
#include "support/test_main.h"
#include "support/widget_image.h"
#include "ui/components/app_theme.h"
#include "ui/components/hover_container.h"
#include "ui/components/layout_2_columns.h"
#include "ui/components/layout_centered.h"
#include "ui/components/layout_main.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_check_box.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_input.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_icon_button.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_style.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/components/qn_text_controller.h"
#include "ui/components/spacing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

using namespace quarnel;
using quarnel::test::grabWidget;

Q_DECLARE_METATYPE(quarnel::QNInputType)
using MakeControl = std::function<QWidget*()>;
// A column can thus carry a recipe for a control. The widget itself is built in the test body,
// where a window is ready to own it.
Q_DECLARE_METATYPE(MakeControl)

namespace {

// The height is fixed and the width left free. The block has no parent, so the caller has to put
// it into a layout or frame that takes it over.
QWidget* fixedBlock(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

}  // namespace

// Controls handed to a layout or a container are owned by it; those on the stack are windows of
// their own while shown.
class TestQNControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The scroll bar test sets no style of its own and reads bar.style(), so it depends on this
    // call as much as the colour checks do.
    void initTestCase() { QVERIFY(applyAppTheme(*qApp)); }

    void passwordIsMaskedWithBullets_data() {
        QTest::addColumn<QNInputType>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The typed text has four characters, the blank included, and so shows four bullets.
        QTest::newRow("password") << QNInputType::password << QStringLiteral("ab d") << QStringLiteral("••••");
        QTest::newRow("text") << QNInputType::text << QStringLiteral("ab d") << QStringLiteral("ab d");
    }
    void passwordIsMaskedWithBullets() {
        QFETCH(QNInputType, type);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QNInput input(type, QStringLiteral("Password"));
        input.resize(300, input.height());
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        // Keys go to the inner line edit, which does the editing; QNInput is the frame around it.
        QTest::keyClicks(input.lineEdit(), typed);
        // displayText() is what the user sees. The mask must stay there and not reach text() or
        // the controller, which exists here although no holder was passed in.
        QCOMPARE(input.lineEdit()->displayText(), shown);
        QCOMPARE(input.text(), typed);  // the holder keeps the real text
        QCOMPARE(input.controller()->text(), typed);
    }

    void enterSubmitsOnce_data() {
        QTest::addColumn<int>("key");
        // Qt reports the main Return key and the keypad's Enter as different keys, so each gets a
        // row.
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    void enterSubmitsOnce() {
        QFETCH(int, key);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        QNTextController holder;
        auto* input = new QNInput(QNInputType::text, QStringLiteral("Your email"), &holder);
        layout->addWidget(input);
        QStringList submittedTexts;
        // The text is read from the holder when the action runs, so this also proves that the
        // typed text has arrived there before submitting.
        input->setSubmitAction([&] { submittedTexts << holder.text(); });
        QSignalSpy submitted(input, &QNInput::submitted);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTest::keyClicks(input->lineEdit(), QStringLiteral("a@b.c"));
        QTest::keyClick(input->lineEdit(), Qt::Key(key));
        QCOMPARE(submittedTexts, QStringList{QStringLiteral("a@b.c")});
        QCOMPARE(submitted.count(), 1);

        // A held key repeats; only the first press submits.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), /*autorep=*/true);
        // sendEvent delivers before it returns, so the count can be checked right away. The repeat
        // flag is the last argument of the event; without it this would count as a second press.
        QApplication::sendEvent(input->lineEdit(), &repeat);
        QCOMPARE(submitted.count(), 1);
    }

    // The holder outlives the input: a form rebuilt with the same holder shows what was typed.
    void textHolderOutlivesTheInput() {
        QNTextController holder;
        {
            // The inner scope destroys the first input while the holder lives on, since the input
            // does not own a holder passed to it.
            QNInput first(QNInputType::text, QStringLiteral("Your email"), &holder);
            QTest::keyClicks(first.lineEdit(), QStringLiteral("me@example.org"));
        }
        QNInput second(QNInputType::text, QStringLiteral("Your email"), &holder);
        QCOMPARE(second.lineEdit()->text(), QStringLiteral("me@example.org"));
        // The link works in both directions: a change in the holder shows in the input that is
        // attached now.
        holder.clear();
        QCOMPARE(second.lineEdit()->text(), QString());
    }

    void labelFloatsWhenFocusedOrFilled() {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* a = new QNInput(QNInputType::text, QStringLiteral("Enter email"));
        auto* b = new QNInput(QNInputType::text, QStringLiteral("Enter 6-digit code"));
        layout->addWidget(a);
        layout->addWidget(b);
        form.show();
        QApplication::setActiveWindow(&form);
        // Focus is given only inside an active window, so waiting for exposure would not be enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The second field is checked because the first one may receive the focus as soon as the
        // window becomes active.
        QVERIFY(!b->isLabelFloating());  // empty, no focus
        a->setFocus();
        QVERIFY(a->isLabelFloating());
        // Text alone lifts the label: this field has no focus yet. The first field is the reverse
        // case, lifted by focus and lowered again when it loses it while empty.
        b->setText(QStringLiteral("123"));
        QVERIFY(b->isLabelFloating());
        b->setFocus();
        QVERIFY(!a->isLabelFloating());
        QCOMPARE(a->accessibleName(), QStringLiteral("Enter email"));
        // The name is needed on the inner line edit as well, because that is the widget which
        // takes the focus.
        QCOMPARE(a->lineEdit()->accessibleName(), QStringLiteral("Enter email"));
    }

    void tabMovesThroughInputsAndLiveButtons() {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* email = new QNInput(QNInputType::text, QStringLiteral("Your email"));
        auto* password = new QNInput(QNInputType::password, QStringLiteral("Password"));
        auto* disabled = new QNButton(QStringLiteral("Off"), QNButtonType::secondary, [] {});
        disabled->setDisabled(true);
        auto* login = new QNButton(QStringLiteral("Login"), QNButtonType::primary, [] {});
        // The casts give the list one element type; without them the braces would mix QNInput* and
        // QNButton*.
        for (QWidget* w : {static_cast<QWidget*>(email), static_cast<QWidget*>(password),
                           static_cast<QWidget*>(disabled), static_cast<QWidget*>(login)})
            layout->addWidget(w);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        email->setFocus();
        // Focus set on the input is passed on to its line edit, so the comparisons look for that
        // widget.
        QCOMPARE(QApplication::focusWidget(), email->lineEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), password->lineEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // From the password field Tab passes over the disabled button, although it comes next in
        // the layout.
        QCOMPARE(QApplication::focusWidget(), login);
    }

    // Every control that Tab reaches shows that it has the keyboard focus.
    void keyboardFocusIsDrawn_data() {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<bool>("withChildren");  // the mark is drawn by a child
        // Returns a factory and captures by value, because the factory runs in the test body,
        // after this function has returned.
        const auto button = [](QNButtonType type, bool loading) {
            return MakeControl([type, loading] {
                auto* b = new QNButton(QStringLiteral("Login"), type, [] {});
                b->setLoading(loading);
                return static_cast<QWidget*>(b);
            });
        };
        QTest::newRow("primary") << button(QNButtonType::primary, false) << false;
        QTest::newRow("secondary") << button(QNButtonType::secondary, false) << false;
        QTest::newRow("select") << button(QNButtonType::select, false) << false;
        QTest::newRow("link") << button(QNButtonType::link, false) << false;
        // A loading button ignores presses but stays in the Tab order, unlike a disabled one, so
        // it needs a visible mark too.
        QTest::newRow("primary, loading") << button(QNButtonType::primary, true) << false;
        // Filled, so the label already floats: only the focus can change the frame.
        QTest::newRow("input") << MakeControl([] {
            auto* input = new QNInput(QNInputType::text, QStringLiteral("Your email"));
            input->setText(QStringLiteral("a@b.c"));
            return static_cast<QWidget*>(input);
        }) << false;
        QTest::newRow("hover entry") << MakeControl([] {
            auto* label = new QLabel(QStringLiteral("English"));
            label->setContentsMargins(10, 10, 10, 10);
            return static_cast<QWidget*>(new HoverContainer(label));
        }) << true;
    }

    void keyboardFocusIsDrawn() {
        QFETCH(MakeControl, make);
        QFETCH(bool, withChildren);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QNButton(QStringLiteral("Before"), QNButtonType::secondary, [] {});
        QWidget* control = make();
        layout->addWidget(before);
        layout->addWidget(control);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Without DrawChildren the picture holds just what the control paints itself. That keeps a
        // turning spinner, which is a child, from passing for a focus mark. The hover entry needs
        // its children because one of them draws the mark.
        const auto flags = withChildren ? QWidget::RenderFlags(QWidget::DrawChildren) : QWidget::RenderFlags();

        // The focus is parked on the button before it, so the reference picture shows the control
        // without focus and one Tab leads to it.
        before->setFocus(Qt::OtherFocusReason);
        const QImage plain = grabWidget(*control, flags);
        QTest::keyClick(before, Qt::Key_Tab);
        // An input passes the focus to its line edit, so the proxy is the widget to ask; a control
        // without a proxy holds the focus itself.
        QWidget* focused = control->focusProxy() ? control->focusProxy() : control;
        QVERIFY(focused->hasFocus());
        QVERIFY2(grabWidget(*control, flags) != plain, "no visible focus mark");
        // Tab on: the mark goes with the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!focused->hasFocus());
        // The pictures must match exactly, so a mark that lingers or leaves traces after the focus
        // has moved on fails.
        QCOMPARE(grabWidget(*control, flags), plain);
    }

    // An empty error line takes no space, not even the layout's spacing.
    void emptyErrorTextTakesNoSpace() {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* error = new QNErrorText;
        auto* below = fixedBlock(20);
        layout->addWidget(fixedBlock(20));
        layout->addWidget(error);
        layout->addWidget(below);
        // The stretch takes the spare height, which keeps the blocks packed at the top and their
        // positions predictable.
        layout->addStretch();
        form.resize(300, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The upper block of 20 plus one spacing of 10 gives 30. If the empty line still counted
        // as an item, a second spacing would make it 40.
        QCOMPARE(below->y(), 30);

        error->setText(QStringLiteral("Incorrect email or password."));
        // With a line of height h the block moves to 20 + 10 + h + 10, so passing 45 takes more
        // than the extra spacing. The relayout is posted, hence the wait.
        QTRY_VERIFY(below->y() > 30 + 15);
        QVERIFY(error->isVisible());
        QCOMPARE(error->palette().color(QPalette::WindowText), colors::error);
        QVERIFY(error->font().bold());

        error->setText(QString());
        // Emptying the text has to give back both the line's height and its spacing.
        QTRY_COMPARE(below->y(), 30);
    }

    // Made with a text before it is placed, the line must not pop up as a window.
    void errorTextMadeWithTextShowsWithItsParent() {
        // A widget without a parent becomes a window of its own when it is shown, so setting the
        // text in the constructor must not show it.
        auto* error = new QNErrorText(QStringLiteral("Error: x"));
        QVERIFY(!error->isVisible());
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(error);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Nobody called show() on the line: having a text and a visible parent is enough.
        QVERIFY(error->isVisible());
    }

    void loadingIconRunsOnlyWhileShown() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* icon = new QNLoadingIcon(24);
        layout->addWidget(icon);
        // Made but not yet shown, so the animation must not have started.
        QVERIFY(!icon->isAnimating());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(icon->isAnimating());
        icon->hide();
        QVERIFY(!icon->isAnimating());
        icon->show();
        QVERIFY(icon->isAnimating());
        // The icon itself is not hidden here, just its window; Qt passes the hide on to visible
        // children, and the animation has to stop for that too.
        host.hide();  // leaving the screen with its window
        QVERIFY(!icon->isAnimating());
    }

    // One counter-clockwise turn (negative on screen) in 2 s, then again from rest.
    void loadingIconTurnsCounterClockwiseEveryTwoSeconds_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<qreal>("angle");
        // The angle is -360 degrees times the part of the 2000 ms turn that has passed: 500 ms
        // gives -90, and 2500 ms is 500 ms into the second turn, so -90 again.
        QTest::newRow("start") << 0 << 0.0;
        QTest::newRow("quarter") << 500 << -90.0;
        QTest::newRow("half") << 1000 << -180.0;
        QTest::newRow("second turn restarts") << 2500 << -90.0;
    }
    void loadingIconTurnsCounterClockwiseEveryTwoSeconds() {
        QFETCH(int, ms);
        QFETCH(qreal, angle);
        QNLoadingIcon icon(24);
        icon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&icon));
        auto* clock = icon.findChild<QVariantAnimation*>();
        QVERIFY(clock);
        // A constant speed is what makes the quarter and half rows come out at exact fractions of
        // a turn.
        QCOMPARE(clock->easingCurve().type(), QEasingCurve::Linear);
        // Paused before the time is set, so the clock cannot move on between setting it and
        // reading the angle. The time counts across turns, which is why 2500 is a valid value.
        clock->pause();
        clock->setCurrentTime(ms);
        QVERIFY(std::abs(icon.angle() - angle) < 0.01);
    }

    void statusIndicatorStates_data() {
        // The state travels as an int because its enum is not declared as a meta type here; the
        // test converts it back.
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("centre");
        QTest::addColumn<bool>("spinning");
        QTest::newRow("active") << int(QNStatusIndicatorState::active) << colors::accent << false;
        QTest::newRow("inactive") << int(QNStatusIndicatorState::inactive) << colors::statusInactive << false;
        // The empty colour is a filler: the spinning case checks the spinner and does not read the
        // centre.
        QTest::newRow("loading") << int(QNStatusIndicatorState::loading) << QColor() << true;
    }
    void statusIndicatorStates() {
        QFETCH(int, state);
        QFETCH(QColor, centre);
        QFETCH(bool, spinning);
        QNStatusIndicator dot(QNStatusIndicatorState(state), 25);
        dot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dot));
        QCOMPARE(dot.size(), QSize(25, 25));
        // The spinner child exists in every state, and the state decides whether it shows and
        // runs.
        auto* spinner = dot.findChild<QNLoadingIcon*>();
        QCOMPARE(spinner->isVisible(), spinning);
        QCOMPARE(spinner->isAnimating(), spinning);
        if (spinning) {
            QCOMPARE(spinner->color(), colors::ink);
            QCOMPARE(spinner->iconSize(), 25.0);
        } else {
            QImage img(dot.size(), QImage::Format_ARGB32);
            // The image starts transparent and the window background is not drawn, so a corner
            // with alpha 0 proves that the dot is round.
            img.fill(Qt::transparent);
            dot.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            // Pixel (12, 12) is the middle of 25 by 25, far from the antialiased rim, so the
            // colour has to match exactly.
            QCOMPARE(img.pixelColor(12, 12), centre);
            QCOMPARE(img.pixelColor(0, 0).alpha(), 0);  // round
        }
    }

    void hoverHighlightFollowsPointer() {
        auto* row = new QLabel(QStringLiteral("English"));
        HoverContainer hover(row);
        hover.resize(200, 40);
        hover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hover));
        QSignalSpy changed(&hover, &HoverContainer::hoveredChanged);
        QSignalSpy clicked(&hover, &HoverContainer::clicked);
        QEvent leaveFirst(QEvent::Leave);  // wherever the pointer was left by an earlier test
        // A forced leave gives a known start; the spy is cleared afterwards so that a signal
        // caused by this event does not count.
        QApplication::sendEvent(&hover, &leaveFirst);
        changed.clear();
        QVERIFY(!hover.isHovered());

        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&hover, &enter);
        QVERIFY(hover.isHovered());
        // isHovered() changes at once, but the highlight fades in and out, so its end values are
        // awaited.
        QTRY_COMPARE(hover.highlightOpacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&hover, &leave);
        QVERIFY(!hover.isHovered());
        QTRY_COMPARE(hover.highlightOpacity(), 0.0);
        // One change for the pointer coming in and one for it going out.
        QCOMPARE(changed.count(), 2);

        // The click is aimed at the label inside, so the container has to notice clicks that land
        // on its content.
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void cardAndModalFrames() {
        auto* text = new QLabel(QStringLiteral("content"));
        QNCard card(text);
        card.setFixedWidth(445);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(text->parentWidget(), &card);
        const QImage img = grabWidget(card, QWidget::DrawChildren);
        // Row 4 lies below the border line and inside the card. rgb() drops the alpha value, so
        // this compares the colour alone.
        QCOMPARE(img.pixelColor(card.width() / 2, 4).rgb(), QColor(Qt::white).rgb());
        const int borderAlpha = img.pixelColor(card.width() / 2, 0).alpha();  // faint ink line
        // The bounds of 20 and 40 out of 255 are about 8 and 16 percent opacity, so a missing line
        // and a heavy one both fail.
        QVERIFY2(borderAlpha > 20 && borderAlpha < 40, QByteArray::number(borderAlpha));
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);  // rounded corner

        auto* body = new QLabel(QStringLiteral("body"));
        QNModal modal(QStringLiteral("Settings"), body);
        QCOMPARE(modal.title(), QStringLiteral("Settings"));
        QCOMPARE(modal.accessibleName(), QStringLiteral("Settings"));
        // The body may sit several levels down, so the test asks for an ancestor, not for the
        // direct parent as with the card.
        QVERIFY(modal.isAncestorOf(body));
        QCOMPARE(modal.content(), body);
        QLabel* titleLabel = nullptr;
        // The title is picked out by its text because the body is a QLabel too and turns up in the
        // same search.
        for (QLabel* l : modal.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Settings")) titleLabel = l;
        QVERIFY(titleLabel);
        QCOMPARE(titleLabel->font().pixelSize(), 20);
        QVERIFY(titleLabel->font().bold());
    }

    // A dialog frame is as tall as its wrapped content at the width it gets,
    // never taller than its room: then the content scrolls instead of being cut.
    void modalFitsItsContent_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<bool>("scrolls");
        // The modal prefers 420 pixels: with 600 available it gets 420, with 330 it gets 330. In
        // the last row the height of 130 is what runs short.
        QTest::newRow("room to spare") << QSize(600, 700) << false;
        QTest::newRow("narrow") << QSize(330, 700) << false;
        QTest::newRow("short") << QSize(600, 130) << true;
    }
    void modalFitsItsContent() {
        QFETCH(QSize, room);
        QFETCH(bool, scrolls);
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(QStringLiteral("A sentence that wraps onto several lines at any width a dialog has. ").repeated(4));
        text->setWordWrap(true);
        auto* modal = new QNModal(QStringLiteral("Title"), text);
        modal->setPreferredWidth(420);
        modal->setMaximumSize(500, 500);
        // The alignment lets the layout size the modal by its own wishes; without it the modal
        // would be stretched towards its maximum of 500.
        column->addWidget(modal, 0, Qt::AlignCenter);
        host.resize(room);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(modal->width() > 0);

        QCOMPARE(modal->width(), std::min(420, room.width()));
        // Holds in the scrolling row as well: the label keeps the full height its lines need and
        // the view around it is what gets smaller.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        QVERIFY(modal->height() <= room.height());
        auto* body = modal->findChild<QScrollArea*>(QStringLiteral("modalBody"));
        QVERIFY(body);
        // A scroll bar maximum of 0 means that the whole content is in view.
        QCOMPARE(body->verticalScrollBar()->maximum() > 0, scrolls);
        // Only without scrolling does the frame have its full wanted height; in the short room it
        // is held to less.
        if (!scrolls) QCOMPARE(modal->height(), modal->heightForWidth(modal->width()));
    }

    void modalCloseControlIsNamedAndAsksToClose() {
        // Started in German so that the switch to English below changes the name of a button that
        // already exists.
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("de"));
        QNModal modal(QStringLiteral("Title"), new QLabel(QStringLiteral("body")));
        QSignalSpy asked(&modal, &QNModal::closeRequested);
        QNIconButton* close = modal.closeButton();
        QCOMPARE(close->accessibleName(), t().common.close);
        LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
        // The name checks need no window; the visibility check and the click do.
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QVERIFY(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        // Tab reaches the content first and the close control last.
        auto* field = new QLineEdit;
        // The field is added after the close button was made, so following the order of creation
        // it would come last. setContent has to put it in front again.
        modal.setContent(field);
        QCOMPARE(field->nextInFocusChain(), close);
    }

    // The bare box sits beside a label of its own; with a text that wraps, the
    // box asks for the height its lines need.
    void checkBoxSizes() {
        // The braces matter: with round ones this line would declare a function named bare.
        QNCheckBox bare{QString()};
        // Below 30 pixels there is room for the box but none set aside for a text.
        QVERIFY(bare.sizeHint().width() < 30);
        QNCheckBox box(QStringLiteral("Auto retry on connection lost (preserve connectivity)"));
        box.setWordWrap(true);
        QVERIFY(box.hasHeightForWidth());
        const int wide = box.heightForWidth(600);
        const int narrow = box.heightForWidth(160);
        // At 160 pixels the text breaks into more lines than at 600, so the height must grow as
        // the width shrinks.
        QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 <= %2").arg(narrow).arg(wide)));
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->addWidget(new QNCheckBox(box.text()));
        // The layout hands back a plain QWidget, so the cast is needed to reach setWordWrap.
        static_cast<QNCheckBox*>(column->itemAt(0)->widget())->setWordWrap(true);
        column->addStretch(1);
        host.resize(200, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QWidget* laidOut = column->itemAt(0)->widget();
        // The direct calls above test the calculation; this tests that a real layout uses it and
        // gives the box enough height at 200 pixels.
        QTRY_VERIFY(laidOut->height() >= laidOut->heightForWidth(laidOut->width()));
    }

    // One slim bar: no arrow buttons, the handle over the whole track.
    void scrollBarIsSlimWithoutArrows() {
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        QCOMPARE(bar.sizeHint().width(), QNStyle::kExtent);
        // The option is filled by hand with round numbers, so the geometry does not depend on the
        // size of the bar, which is never shown.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 1000;
        option.pageStep = 100;
        option.sliderPosition = 1000;
        option.sliderValue = 1000;
        option.rect = QRect(0, 0, 10, 1100);
        QStyle* style = bar.style();
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
        const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        // Range and page together are 1000 + 100 = 1100, the length of the track, so one unit is
        // one pixel. At value 1000 the handle covers 1000 to 1099, a height of 100.
        QCOMPARE(handle.bottom(), 1099);  // at the end of the range, at the end of the track
        QCOMPARE(handle.height(), 100);     // as much of the track as of the content is seen
        // The point at y = 10 lies above the handle. With no arrow there, it has to count as the
        // track, where a click goes back one page.
        QCOMPARE(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 10), &bar),
                 QStyle::SC_ScrollBarSubPage);
    }

    void spacingIsAFixedBlank() {
        Spacing gap(0, 12);
        // A width of 0 asks for no room sideways, and the fixed policy keeps a layout from
        // stretching the 12 pixels.
        QCOMPARE(gap.sizeHint(), QSize(0, 12));
        QCOMPARE(gap.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    void layoutMainPlacesSidebarAndPage() {
        auto* top = fixedBlock(60);
        auto* side = new QWidget;
        auto* page = new QWidget;
        LayoutMain frame(top, side, page);
        frame.resize(600, 720);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The top bar has the full width and its own height of 60. Below it 720 - 60 = 660 remain;
        // the sidebar takes 77 of the 600 pixels and the page the other 523.
        QCOMPARE(top->geometry(), QRect(0, 0, 600, 60));
        QCOMPARE(side->geometry(), QRect(0, 60, 77, 660));
        QCOMPARE(page->geometry(), QRect(77, 60, 523, 660));

        auto* next = new QWidget;
        QPointer<QWidget> old = page;
        frame.setPage(next);
        // The pointer is null right after the call, so setPage deletes the old page at once and a
        // caller must not use it afterwards.
        QVERIFY(old.isNull());
        QTRY_COMPARE(next->geometry(), QRect(77, 60, 523, 660));
    }

    void layout2ColumnsHasDividedFixedLeftColumn() {
        auto* left = new QWidget;
        auto* right = new QWidget;
        Layout2Columns columns(left, right, 380);
        columns.resize(1200, 660);
        columns.show();
        QVERIFY(QTest::qWaitForWindowExposed(&columns));
        // The left column is 380 wide with its divider: 378 for the content and 2 for the line,
        // which the pixels at x = 378 and 379 confirm. The right column starts at 380 and gets
        // 1200 - 380 = 820.
        QCOMPARE(left->geometry().width(), 378);
        QCOMPARE(left->height(), 660);
        QCOMPARE(right->geometry(), QRect(380, 0, 820, 660));
        const QImage img = grabWidget(columns);
        QCOMPARE(img.pixelColor(379, 300), colors::columnDivider);
        QCOMPARE(img.pixelColor(378, 10), colors::columnDivider);
    }

    void layoutCenteredFooter() {
        int changeLanguage = 0;
        auto* content = new QLabel(QStringLiteral("Become Veiled"));
        LayoutCentered landing(new QWidget, content, QStringLiteral("Version 1.0.0"),
                               [&changeLanguage] { ++changeLanguage; });
        landing.resize(600, 720);
        landing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&landing));

        QWidget* footer = landing.footer();
        // bottom() is the last row inside the rectangle, so 1 is added to get the edge that is
        // measured from the window's lower side.
        QCOMPARE(footer->geometry().bottom() + 1, 720 - LayoutCentered::kFooterBottom);
        QVERIFY(std::abs(footer->geometry().center().x() - 300) <= 1);
        // The content is centred on the full height, 720 / 2 = 360, so the footer does not push it
        // upwards.
        QVERIFY(std::abs(content->geometry().center().y() - 360) <= 1);
        QCOMPARE(landing.background()->geometry(), QRect(0, 0, 600, 720));

        QStringList texts;
        for (QLabel* l : footer->findChildren<QLabel*>()) texts << l->text();
        // The link is a button, not a QLabel, so the list holds just the version text and the
        // separator, in this order.
        QCOMPARE(texts, (QStringList{QStringLiteral("Version 1.0.0"), QStringLiteral("   |   ")}));
        QNButton* link = landing.changeLanguageButton();
        QCOMPARE(link->text(), QStringLiteral("Change language"));
        // The footer's colour replaces the usual link colour, by the same merging of styles that
        // the button allows.
        QCOMPARE(link->effectiveTextStyle().color, colors::footerText);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(changeLanguage, 1);

        LocaleSettings::instance().setLocale(AppLocale::de);
        QCOMPARE(link->text(), t().common.change_language);
        // Guards the line above: if the German text were missing and fell back to English, both
        // sides there would still be equal.
        QVERIFY(link->text() != QStringLiteral("Change language"));
        // The setting outlives this test, so English is put back for whatever reads it next.
        LocaleSettings::instance().setLocale(AppLocale::en);

        landing.setFooterText(QStringLiteral("Version 1.1.0"));
        // A new text changes the footer's width, so it has to be centred again around x = 300.
        QTRY_VERIFY(std::abs(landing.footer()->geometry().center().x() - 300) <= 1);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestQNControls)
#include "test_qn_controls.moc"
