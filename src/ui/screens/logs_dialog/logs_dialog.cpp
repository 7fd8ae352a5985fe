/*
 * Guides the user through a bug report: copy the service log, then mail it to support. The
 * constructor builds all rows and starts load(), which reads the log in a coroutine and moves
 * logState_ from loading to loaded or failed. refresh() shows that state in the failure row, and
 * copyLog() chooses between copying, asking for patience and offering a retry. The mail step works
 * without the log; if no mail program opens, a hidden row with the address appears.
 */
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
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_scroll_area.h"
#include "ui/components/qn_text_style.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/url_opener.h"
#include "ui/screens/logs_dialog/bug_report_mail.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <utility>

namespace quarnel {

namespace {

// Plain text, so a < or & in a translation is shown as it stands. A line break in the text is kept
// too, which the callers use for blank lines between steps.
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

// A line about what happened, wrapped, in `color`.
QNMessageLabel* noticeText(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QNMessageLabel(text, parent);
    label->setFont(kitFont(14));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// Fills the row with its text at the left, so it lines up with the step above it. The caller sets
// the action afterwards.
QNButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QNButton(text, QNButtonType::link, parent);
    button->setFillWidth(true);
    button->setButtonHeight(QNButton::kDefaultHeight);
    button->setTextAlignment(Qt::AlignLeft);
    return button;
}

}  // namespace

LogsDialogContent::LogsDialogContent(AppState& state, QWidget* parent)
    : QWidget(parent), scroll_(new QNScrollArea(this)), state_(state) {
    setObjectName(QStringLiteral("logsDialogContent"));
    auto* outer = new QVBoxLayout(this);
    // The frame's title is padded 16; the body lines up with it.
    outer->setContentsMargins(6, 0, 6, 16);
    // As tall as the texts at the dialog's width; scrolls in a smaller window.
    outer->addWidget(scroll_);

    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(10, 0, 10, 0);
    // The blank lines between steps come from the line breaks in the texts, not from the layout.
    box->setSpacing(0);
    const QString supportEmail = QString::fromStdString(Config::supportEmail());

    // A fixed English text.
    box->addWidget(bodyText(QStringLiteral("To report a bug, please follow these steps:\n"), column));
    box->addWidget(bodyText(t().report_a_bug.step_1_copy_the_log, column));
    copy_ = linkButton(t().common.copy_to_clipboard, column);
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setAction([this] { copyLog(); });
    box->addWidget(copy_);
    failure_ = new QWidget(column);
    failure_->setObjectName(QStringLiteral("logFailure"));
    auto* failureRow = new QHBoxLayout(failure_);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureText_ = noticeText(t().report_a_bug.the_log_could_not_be_loaded, colors::error, failure_);
    failureText_->setObjectName(QStringLiteral("logFailureText"));
    // The stretch gives the notice the spare width, so a long translation wraps while the retry
    // button keeps its place at the right.
    failureRow->addWidget(failureText_, 1);
    retry_ = new QNButton(t().common.retry, QNButtonType::link, [this] { load(); }, failure_);
    retry_->setObjectName(QStringLiteral("logRetryButton"));
    retry_->setButtonHeight(QNButton::kDefaultHeight);
    failureRow->addWidget(retry_);
    box->addWidget(failure_);
    box->addWidget(
        bodyText(QLatin1Char('\n') + t().report_a_bug.step_2_send_email_and_paste_the_log_content_to_email, column));
    mail_ = linkButton(supportEmail, column);
    mail_->setObjectName(QStringLiteral("mailButton"));
    mail_->setAction([this] { sendMail(); });
    box->addWidget(mail_);
    fallback_ = new QWidget(column);
    fallback_->setObjectName(QStringLiteral("mailFallback"));
    auto* fallbackColumn = new QVBoxLayout(fallback_);
    fallbackColumn->setContentsMargins(0, 0, 0, 0);
    fallbackColumn->setSpacing(0);
    fallbackText_ =
        noticeText(t().report_a_bug.no_mail_program_opened_write_to_address(supportEmail), colors::ink, fallback_);
    fallbackText_->setObjectName(QStringLiteral("mailFallbackText"));
    fallbackText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fallbackColumn->addWidget(fallbackText_);
    copyAddress_ = linkButton(t().report_a_bug.copy_address, fallback_);
    copyAddress_->setObjectName(QStringLiteral("copyAddressButton"));
    copyAddress_->setAction([this] { copyAddress(); });
    fallbackColumn->addWidget(copyAddress_);
    // Stays hidden until sendMail() finds that no mail program opened.
    fallback_->hide();
    box->addWidget(fallback_);
    box->addWidget(
        bodyText(QLatin1Char('\n') + t().report_a_bug.quarnel_team_will_reponse_to_your_email_as_soon_as_pos, column));
    box->addStretch(1);
    scroll_->setWidget(column);
    // The frame paints the white, rounded at its corners.
    scroll_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);

    // Last, because load() calls refresh(), which uses the failure row and the retry button made
    // above.
    load();
}

// Built anew for each click, so it takes in whatever has arrived by then. Until the log is loaded
// the platform is empty, as is an unknown version; the mail then simply has nothing after those
// labels.
QString LogsDialogContent::mailLink() const {
    const auto& version = state_.auth().currentVersion;
    return bugReportMailLink(QString::fromStdString(Config::supportEmail()), logPlatform_,
                             version ? version->version : QString());
}

void LogsDialogContent::refresh() {
    // A retry under way keeps the row, its button busy, so the row does not
    // vanish and come back while the fault persists.
    failure_->setVisible(logState_ == LogState::failed || (logState_ == LogState::loading && retry_->isLoading()));
    // Must follow the line above, which reads the button's busy flag from before this call.
    // Swapped, the first load would show the failure row although nothing has failed.
    retry_->setLoading(logState_ == LogState::loading);
}

void LogsDialogContent::copyLog() {
    switch (logState_) {
    case LogState::loaded:
        QGuiApplication::clipboard()->setText(logContent_, QClipboard::Clipboard);
        // Remembered for copyAddress(), which overwrites the clipboard and has to say that the log
        // is gone.
        logOnClipboard_ = true;
        showConfirmation(this, t().common.copied_to_clipboard);
        break;
    case LogState::loading:
        showAlert(this, t().report_a_bug.the_log_is_still_loading_copy_it_once_it_has_arrived);
        break;
    case LogState::failed:
        // The alert's action may be pressed after this dialog has closed; the QPointer is null by
        // then and the press does nothing.
        showAlertWithAction(this, t().report_a_bug.the_log_could_not_be_loaded, {t().common.retry, [self = QPointer(this)] {
                                if (self) self->load();
                            }});
        break;
    }
}

void LogsDialogContent::sendMail() {
    // Without a mail program this dialog explains, not the generic alert:
    // its copy action would put the whole mail link on the clipboard.
    if (openUrlQuietly(mailLink())) return;
    fallback_->show();
    copyAddress_->setFocus(Qt::OtherFocusReason);
    // Deferred to the next turn of the event loop, so the row just shown can be laid out before
    // its position is used for scrolling.
    QTimer::singleShot(0, this, [this] { scroll_->ensureWidgetVisible(fallback_); });
}

void LogsDialogContent::copyAddress() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(Config::supportEmail()), QClipboard::Clipboard);
    // The exchange clears the flag as it reads it: after copying the log, the first address copy
    // warns that the log was replaced, and a second one gives the plain confirmation.
    showConfirmation(this, std::exchange(logOnClipboard_, false)
                               ? t().report_a_bug.address_copied_the_log_is_no_longer_on_the_clipboard
                               : t().common.copied_to_clipboard);
}

void LogsDialogContent::load() {
    // The busy flag marks a read in flight: refresh() sets it on every load and clears it when the
    // read ends.
    if (logState_ == LogState::loading && retry_->isLoading()) return;  // one read at a time
    const bool retrying = logState_ == LogState::failed;
    logState_ = LogState::loading;
    // Set before refresh() so that the failure row stays up during a retry. On a first load the
    // button is still idle here, and the row stays hidden.
    if (retrying) retry_->setLoading(true);
    refresh();
    // The lambda takes parameters instead of captures: parameters are copied into the coroutine's
    // frame, while captures would die with the lambda at the end of this statement. The provider
    // is held by reference, so it must outlive the read.
    auto task = [](GlobalProvider& global, QPointer<LogsDialogContent> self) -> QCoro::Task<void> {
        std::optional<ServiceLog> log = co_await global.fetchServiceLog();
        // The dialog may have been closed during the wait; nothing of it may be touched then.
        if (!self) co_return;
        if (!log) {
            // The state changes before refresh() and the signal, so listeners find the dialog
            // already up to date. The loaded branch keeps the same order.
            self->logState_ = LogState::failed;
            self->refresh();
            Q_EMIT self->logFailed();
            co_return;
        }
        self->logState_ = LogState::loaded;
        self->logContent_ = std::move(log->content);
        self->logPlatform_ = std::move(log->platform);
        self->refresh();
        Q_EMIT self->logLoaded();
        // The short wait lets the layout settle after refresh(), since scrollToEnd() reads the
        // bar's range only once, when it starts.
        QTimer::singleShot(50, self.data(), [self] {
            if (self) self->scrollToEnd();
        });
    }(state_.global(), QPointer<LogsDialogContent>(this));
    detach(std::move(task), "read the service log");
}

// Glides from the current position to the end in 200 ms. When everything fits, start and end are
// equal and nothing moves. The bar owns the animation, so closing the dialog halfway removes both;
// otherwise it deletes itself when it stops.
void LogsDialogContent::scrollToEnd() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Creating the content already starts the log read, so it is under way before the dialog is shown.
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

#include "moc_logs_dialog.cpp"
