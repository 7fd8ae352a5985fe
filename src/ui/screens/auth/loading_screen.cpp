/*
 * Shows the start-up state inside the landing frame: a spinner, a spinner with a restart line, or
 * an error card that may have a reconnect line. The widgets are made once in the constructor, and
 * refresh() sets their texts and visibility from the global and application state. While a try is
 * scheduled, refresh() also arms a timer that calls it again when the shown seconds change, so the
 * countdown moves without a state change. The text getters read back what the widgets show.
 */
#include "ui/screens/auth/loading_screen.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/screens/auth/landing_page_layout.h"
#include "ui/screens/auth/reconnect_text.h"

#include <QVBoxLayout>

namespace quarnel {

LoadingScreen::LoadingScreen(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("loadingScreen"));
    layout_ = new LandingPageLayout(state_, nullptr, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);

    // Both contents are built once; the state picks the one shown.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("loadingContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    spinner_ = new QNLoadingIcon(40, colors::ink, content);
    spinner_->setObjectName(QStringLiteral("loadingSpinner"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    // A restart the user asked for is waited for calmly, not shown as a failure.
    restartGap_ = Spacing::vertical(16, content);
    column->addWidget(restartGap_);
    restarting_ = new QNMessageLabel(QString(), content);
    restarting_->setObjectName(QStringLiteral("restartingText"));
    restarting_->setFont(kitFont(16, QFont::DemiBold));
    QPalette pal = restarting_->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    restarting_->setPalette(pal);
    restarting_->setAlignment(Qt::AlignCenter);
    column->addWidget(restarting_);
    // The reasons are long (several lines from the service or the link):
    // they wrap inside the card, which takes the height they need.
    error_ = new QNMessageLabel;
    error_->setObjectName(QStringLiteral("preBootError"));
    error_->setFont(kitFont(15, QFont::Bold));
    pal = error_->palette();
    pal.setColor(QPalette::WindowText, colors::error);
    error_->setPalette(pal);
    error_->setAlignment(Qt::AlignCenter);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorCard_ = new QNCard(error_, content);
    errorCard_->setMaximumWidth(kCardWidth);
    column->addWidget(errorCard_);
    reconnectGap_ = Spacing::vertical(12, content);
    column->addWidget(reconnectGap_);
    reconnect_ = new QNMessageLabel(QString(), content);
    reconnect_->setObjectName(QStringLiteral("reconnectText"));
    reconnect_->setFont(kitFont(14));
    pal = reconnect_->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    reconnect_->setPalette(pal);
    reconnect_->setAlignment(Qt::AlignCenter);
    column->addWidget(reconnect_);
    layout_->setContent(content);

    // Single shot, since each refresh() measures the time left again and picks the next delay from
    // it; a fixed interval could drift away from the second boundaries.
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &LoadingScreen::refresh);
    bindState(this, [this] { refresh(); }, language(), &state_.global(), &state_.application());
}

// isVisibleTo(this) leaves out whether the screen itself is on show, so the answer is right even
// before the window appears.
QString LoadingScreen::errorText() const { return errorCard_->isVisibleTo(this) ? error_->text() : QString(); }

QString LoadingScreen::waitText() const { return restarting_->isVisibleTo(this) ? restarting_->text() : QString(); }

QString LoadingScreen::reconnectLine() const {
    return reconnect_->isVisibleTo(this) ? reconnect_->text() : QString();
}

void LoadingScreen::refresh() {
    const GlobalProvider& global = state_.global();
    const QuarnelApplication& app = state_.application();
    // With a reason showing, a try that starts finds preBootError empty but retrying() true, so
    // the old reason stays. Once the try is over, a new reason replaces it, or its absence clears
    // it and the spinner comes back.
    if (global.preBootError) lastError_ = global.preBootError;
    else if (!app.retrying()) lastError_.reset();
    const auto& error = lastError_;
    // An error outranks a restart: with both, the card shows and the restart line stays hidden.
    const bool restarting = !error && global.isServiceRestarting();
    setAccessibleNameQuietly(spinner_, restarting ? t().status.restarting_the_service : t().common.loading);
    spinner_->setVisible(!error);
    restarting_->setText(restarting ? t().status.restarting_the_service : QString());
    restarting_->setVisible(restarting);
    // The column has no spacing of its own, so a gap is shown and hidden together with its line;
    // left visible, it would add height and push the content off centre.
    restartGap_->setVisible(restarting);
    errorCard_->setVisible(error.has_value());
    // The message comes from the service or the link: shown as plain text.
    error_->setText(error ? t().error.error_message(*error) : QString());

    // Only under a reason that the next try may mend: a mismatch or the
    // service's own error is not tried again.
    std::optional<std::chrono::milliseconds> left;
    // Stays empty when no try is scheduled; the line then depends on retrying() alone.
    if (const auto next = app.nextTry()) left = std::chrono::milliseconds(next->remainingTime());
    const QString line = error ? reconnectText(left, app.retrying()) : QString();
    reconnect_->setText(line);
    reconnect_->setVisible(!line.isEmpty());
    reconnectGap_->setVisible(!line.isEmpty());
    // With 2500 ms left the line says 3 and the timer is set to 500 ms; at 2000 ms it says 2 and
    // the next wait is 1000 ms. A running try has no seconds to count, so its end has to come as a
    // state change.
    if (!line.isEmpty() && left && !app.retrying())
        tick_.start(untilReconnectTextChanges(*left));
    else
        tick_.stop();
}

}  // namespace quarnel

#include "moc_loading_screen.cpp"
