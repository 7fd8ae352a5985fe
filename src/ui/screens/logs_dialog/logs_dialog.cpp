#include "ui/screens/logs_dialog/logs_dialog.h"

#include "state/app_state.h"

#include "protocol/rpc_procedures.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_scroll_area.h"
#include "ui/components/qn_text_style.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/logs_dialog/bug_report_mail.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace quarnel {

namespace {

QLabel* bodyText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(kitFont(15));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    label->setPalette(pal);
    return label;
}

QNButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QNButton(text, QNButtonType::link, parent);
    button->setFillWidth(true);
    button->setButtonHeight(QNButton::kDefaultHeight);
    button->setTextAlignment(Qt::AlignLeft);
    return button;
}

}  // namespace

LogsDialogContent::LogsDialogContent(AppState& state, QWidget* parent)
    : QWidget(parent), logContent_(t().common.loading), scroll_(new QNScrollArea(this)), state_(state) {
    setObjectName(QStringLiteral("logsDialogContent"));
    auto* outer = new QVBoxLayout(this);
    // The frame's title is padded 16; the body lines up with it.
    outer->setContentsMargins(6, 0, 6, 16);
    // As tall as the texts at the dialog's width; scrolls in a smaller window.
    outer->addWidget(scroll_);

    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(10, 0, 10, 0);
    box->setSpacing(0);
    const QString supportEmail = QString::fromStdString(Config::supportEmail());

    // A fixed English text.
    box->addWidget(bodyText(QStringLiteral("To report a bug, please follow these steps:\n"), column));
    box->addWidget(bodyText(t().report_a_bug.step_1_copy_the_log, column));
    copy_ = linkButton(t().common.copy_to_clipboard, column);
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setAction([this] {
        QGuiApplication::clipboard()->setText(logContent_, QClipboard::Clipboard);
        if (DialogHost* host = DialogHost::of(this)) host->alertBar()->showConfirmation(t().common.copied_to_clipboard);
    });
    box->addWidget(copy_);
    box->addWidget(
        bodyText(QLatin1Char('\n') + t().report_a_bug.step_2_send_email_and_paste_the_log_content_to_email, column));
    mail_ = linkButton(supportEmail, column);
    mail_->setObjectName(QStringLiteral("mailButton"));
    mail_->setAction([this] { openUrl(mailLink()); });
    box->addWidget(mail_);
    box->addWidget(
        bodyText(QLatin1Char('\n') + t().report_a_bug.quarnel_team_will_reponse_to_your_email_as_soon_as_pos, column));
    box->addStretch(1);
    scroll_->setWidget(column);
    // The frame paints the white, rounded at its corners.
    scroll_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);

    load();
}

QString LogsDialogContent::mailLink() const {
    const auto& version = state_.auth().currentVersion;
    return bugReportMailLink(QString::fromStdString(Config::supportEmail()), logPlatform_,
                             version ? version->version : QString());
}

void LogsDialogContent::load() {
    auto task = [](GlobalProvider& global, QPointer<LogsDialogContent> self) -> QCoro::Task<void> {
        std::optional<ServiceLog> log = co_await global.fetchServiceLog();
        // Unread, the placeholder stays and the dialog stays usable.
        if (!self || !log) co_return;
        self->logContent_ = std::move(log->content);
        self->logPlatform_ = std::move(log->platform);
        Q_EMIT self->logLoaded();
        QTimer::singleShot(50, self.data(), [self] {
            if (self) self->scrollToEnd();
        });
    }(state_.global(), QPointer<LogsDialogContent>(this));
    detach(std::move(task), "read the service log");
}

void LogsDialogContent::scrollToEnd() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void showLogsDialog(AppState& state, QWidget* context) {
    auto* modal = new QNModal(t().app.application_logs);
    modal->setObjectName(QStringLiteral("logsDialog"));
    // Sized by its texts, up to a box of 500 x 500.
    modal->setContent(new LogsDialogContent(state), QNModal::Scrolling::byContent);
    modal->setPreferredWidth(420);
    modal->setMaximumSize(500, 500);
    showDialog(context, modal);
}

}  // namespace quarnel
