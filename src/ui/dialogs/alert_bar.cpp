#include "ui/dialogs/alert_bar.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quarnel {

namespace {
constexpr int kMargin = 16;
const QColor kBarColor{0x32, 0x32, 0x32};
}  // namespace

AlertBar::AlertBar(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("alertBar"));
    setKitAccessibleRole(this, QAccessible::AlertMessage);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 12, 10);
    row->setSpacing(12);

    // Messages come from the service: never read as markup, and a long word
    // breaks rather than widening the bar.
    text_ = new QNMessageLabel(QString(), this);
    text_->setObjectName(QStringLiteral("alertText"));
    text_->setFont(kitFont(14, QFont::Medium));
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    text_->setPalette(pal);
    row->addWidget(text_, 1);

    ok_ = new QNButton(t().common.ok, QNButtonType::link, [this] { dismiss(); }, this);
    ok_->setObjectName(QStringLiteral("alertOk"));
    ok_->setAccessibleName(t().common.ok);
    ok_->setTextStyle(QNTextStyle{.fontSize = 14, .color = colors::accent, .underline = false});
    ok_->setButtonHeight(32);
    ok_->setFixedWidth(48);
    row->addWidget(ok_, 0, Qt::AlignVCenter);

    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, [this] {
        ok_->setText(t().common.ok);
        ok_->setAccessibleName(t().common.ok);
    });

    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &AlertBar::dismiss);
    hide();
}

void AlertBar::showMessage(const QString& message) {
    // After the current frame, like an alert raised while a view is being built.
    QTimer::singleShot(0, this, [this, message] { present(message); });
}

void AlertBar::present(const QString& message) {
    dismiss();
    text_->setText(message);
    setAccessibleName(message);
    place();
    show();
    raise();
    // Qt 6.4 has no live-region property; the Alert event is what it offers
    // for an assertive announcement (EVENT_SYSTEM_ALERT on Windows, the
    // AT-SPI bridge's alert). A replacing alert is announced again.
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    hideTimer_.start(displayTime_);
    Q_EMIT shown(message);
}

void AlertBar::dismiss() {
    hideTimer_.stop();
    hide();
}

QString AlertBar::message() const { return isVisible() ? text_->text() : QString(); }

void AlertBar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    const int width = window->width() - 2 * kMargin;
    const int height = std::max(52, layout()->heightForWidth(width));
    setGeometry(kMargin, window->height() - kMargin - height, width, height);
}

void AlertBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, kBarColor);
}

}  // namespace quarnel
