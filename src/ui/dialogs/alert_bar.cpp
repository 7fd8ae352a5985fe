/*
 * Shows one message at a time along the bottom edge of a window. The public calls only queue the
 * work; the queued step hides the old alert, fills in the new one, sizes and raises the bar, and
 * has the text announced. A single-shot timer, started only for alerts without an action, ends in
 * the same hiding step as the OK button. The free functions at the end reach the bar through the
 * window's dialog host, which also places it again when the window is resized.
 */
#include "ui/dialogs/alert_bar.h"

#include "i18n/locale_settings.h"
#include "ui/components/announcer.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialog_host.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quarnel {

namespace {
constexpr int kMargin = 16;
}  // namespace

AlertBar::AlertBar(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("alertBar"));
    setKitAccessibleRole(this, QAccessible::AlertMessage);
    setAttribute(Qt::WA_StyledBackground, false);

    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(18, 10, 12, 10);
    layout_->setSpacing(12);

    // Messages come from the service: never read as markup, and a long word
    // breaks rather than widening the bar.
    text_ = new QNMessageLabel(QString(), this);
    text_->setObjectName(QStringLiteral("alertText"));
    text_->setFont(kitFont(14, QFont::Medium));
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    text_->setPalette(pal);
    layout_->addWidget(text_, 1);

    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const QNTextStyle linkStyle{
        .fontSize = 14, .weight = {}, .color = colors::accent, .letterSpacing = {}, .underline = false};

    action_ = new QNButton(QString(), QNButtonType::link, actions_);
    action_->setObjectName(QStringLiteral("alertAction"));
    action_->setTextStyle(linkStyle);
    action_->setButtonHeight(32);
    action_->hide();
    row->addWidget(action_);

    ok_ = new QNButton(t().common.ok, QNButtonType::link, [this] { dismiss(); }, actions_);
    ok_->setObjectName(QStringLiteral("alertOk"));
    setAccessibleNameQuietly(ok_, t().common.ok);
    ok_->setTextStyle(linkStyle);
    ok_->setButtonHeight(32);
    ok_->setMinimumWidth(48);  // wider where "OK" is a longer word
    row->addWidget(ok_);
    layout_->addWidget(actions_, 0, Qt::AlignVCenter);

    // Only the OK label follows the language; a message already on screen keeps the words it was
    // given.
    bindState(
        this,
        [this] {
            ok_->setText(t().common.ok);
            setAccessibleNameQuietly(ok_, t().common.ok);
        },
        language());

    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &AlertBar::dismiss);
    hide();
}

// displayTime_ is read when the queued call runs, so a time set in between still counts. With the
// bar as the timer's context, the call is dropped if the bar is destroyed first.
void AlertBar::showMessage(const QString& message) {
    // After the current frame, like an alert raised while a view is being built.
    QTimer::singleShot(0, this, [this, message] { present(message, std::nullopt, displayTime_); });
}

void AlertBar::showMessage(const QString& message, AlertAction action) {
    QTimer::singleShot(0, this, [this, message, action = std::move(action)] {
        present(message, action, std::nullopt);
    });
}

// The shorter time wins: with the default 4000 ms a confirmation stays 2000 ms, but with a display
// time of 500 ms it stays 500 ms.
void AlertBar::showConfirmation(const QString& message) {
    QTimer::singleShot(0, this, [this, message] {
        present(message, std::nullopt, std::min(displayTime_, std::chrono::milliseconds(kConfirmationTime)));
    });
}

void AlertBar::present(const QString& message, std::optional<AlertAction> action,
                       std::optional<std::chrono::milliseconds> displayTime) {
    // Stops the old alert's timer as well as hiding it. Otherwise an alert with an action that
    // replaces a 4000 ms alert after 3000 ms would vanish 1000 ms later, since it starts no timer
    // of its own.
    dismiss();
    text_->setText(message);
    setAccessibleName(message);
    // With an action the message gets the whole width (an address, say), and
    // the actions go below it on the right.
    if (action) {
        action_->setText(action->label);
        // Nothing here hides the bar when the action runs; it stays until OK is pressed or another
        // alert replaces it.
        action_->setAction(std::move(action->run));
        action_->show();
        layout_->setDirection(QBoxLayout::TopToBottom);
        layout_->setAlignment(actions_, Qt::AlignRight);
    } else {
        action_->hide();
        // The hidden button must not keep the function of an earlier alert.
        action_->setAction({});
        layout_->setDirection(QBoxLayout::LeftToRight);
        // The layout keeps its direction and alignment between alerts, so both branches set both.
        layout_->setAlignment(actions_, Qt::AlignVCenter);
    }
    layout_->invalidate();
    // Comes after the text and the direction are set, because the height is worked out from them.
    place();
    show();
    raise();
    // Said at once, without taking focus from where the user is; a replacing
    // alert is said again. (Qt's Alert event never reaches AT-SPI.)
    announce(this, message, AnnounceUrgency::assertive);
    if (displayTime) hideTimer_.start(*displayTime);
    Q_EMIT shown(message);
}

void AlertBar::dismiss() {
    hideTimer_.stop();
    hide();
}

// Empty as soon as the bar is not visible, although the label keeps its last text.
QString AlertBar::message() const { return isVisible() ? text_->text() : QString(); }

void AlertBar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    const int width = window->width() - 2 * kMargin;
    // The height grows with the wrapped text but never falls below 52. In a window of 800 by 600 a
    // one-line bar is 768 wide and 52 high, with its top at 600 - 16 - 52 = 532.
    const int height = std::max(52, layout()->heightForWidth(width));
    setGeometry(kMargin, window->height() - kMargin - height, width, height);
}

void AlertBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The area outside the rounded corners is left unpainted, so the window's content shows there.
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, colors::alertBar);
}

void showConfirmation(QWidget* context, const QString& message) {
    if (DialogHost* host = DialogHost::of(context)) host->alertBar()->showConfirmation(message);
}

void showAlertWithAction(QWidget* context, const QString& message, AlertAction action) {
    if (DialogHost* host = DialogHost::of(context)) host->alertBar()->showMessage(message, std::move(action));
}

}  // namespace quarnel

#include "moc_alert_bar.cpp"
