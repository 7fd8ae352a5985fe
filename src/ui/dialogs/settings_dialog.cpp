/*
 * Fills the settings dialog and the question asked before the service restarts. The start-up boxes
 * store their value at once, whereas debug level and port only produce a changed copy of
 * sdkConfig, which askRestart hands to a RestartQuestion and its confirm() sends to the service.
 * sdkConfig holds defaults until load(), begun by the first show event, has read the real
 * configuration. refresh() writes the held values and current translations into the widgets. The
 * coroutines and the port callbacks hold their widget through a QPointer, since it can be closed
 * while they wait.
 */
#include "ui/dialogs/settings_dialog.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "runtime/desktop/run_on_boot.h"
#include "runtime/logger.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/quarnel_preferences.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_modal.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/theme_choice_button.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace quarnel {

namespace {

QLabel* inkLabel(const QString& text, qreal size, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kitFont(size, weight));
    // Both users of these labels have a fixed width of 316, so a longer translation has to grow
    // downwards.
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    label->setPalette(pal);
    return label;
}

// Shared by all settings dialogs and read while one is being built, so it must be set before that;
// a later change does not alter an open dialog.
bool g_trayAvailable = false;

QString versionText(const AuthProvider& auth) {
    // The version may not be known yet; dots stand in for it until a later refresh().
    const auto& version = auth.currentVersion;
    return t().common.version_version(version ? version->version : QStringLiteral("..."));
}

}  // namespace

// ---- SettingsContent ----

QStringList SettingsContent::portChoices() {
    // These texts are both what is shown and what is parsed. The first entry must stay the one
    // without a number, since index 0 means no fixed port in both conversions below; the others
    // must be plain numbers.
    return {QStringLiteral("Automatic"), QStringLiteral("3001"), QStringLiteral("443")};
}

// 3001 gives 1 and 443 gives 2; no port and an unlisted one such as 8080 both give 0.
int SettingsContent::portChoiceIndex(std::optional<qint64> port) {
    if (!port) return 0;
    const int at = portChoices().indexOf(QString::number(*port));
    return at < 0 ? 0 : at;
}

// The inverse for listed ports: 2 gives 443, while 0 and a negative index give no port. Larger
// indices must come from portChoices().
std::optional<qint64> SettingsContent::portForChoice(int index) {
    if (index <= 0) return std::nullopt;
    return portChoices().value(index).toLongLong();
}

// Shows the number even if it is not among the choices: 8080 reads as 8080 here although the
// selection dialog preselects "Automatic".
QString SettingsContent::portText(std::optional<qint64> port) {
    return port ? QString::number(*port) : QStringLiteral("Automatic");
}

// Not a return to the earlier level: None becomes Debug, and toggling again gives Info. The rest
// of the configuration is carried over by the clone.
SDKConfig SettingsContent::toggledDebug(const SDKConfig& config) {
    SDKConfig copy = config.clone();
    copy.logLevel = config.logLevel == SDKLogLevel::Debug ? SDKLogLevel::Info : SDKLogLevel::Debug;
    return copy;
}

void SettingsContent::setTrayAvailable(bool available) { g_trayAvailable = available; }
bool SettingsContent::trayAvailable() { return g_trayAvailable; }

SettingsContent::SettingsContent(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("settingsContent"));
    // As tall as the start-up switches need, at least the standard box.
    setFixedWidth(kWidth);
    setMinimumHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);

    launch_ = new QNCheckBox(t().settings.launch_at_startup, this);
    launch_->setObjectName(QStringLiteral("launchAtStartup"));
    // The boxes listen to clicked, which Qt emits for user actions but not for setChecked(). That
    // lets refresh() set them without storing values or asking for a restart.
    connect(launch_, &QCheckBox::clicked, this, [this](bool checked) {
        launchAtStartup = checked;
        // Caught here because an exception must not leave a slot called by Qt.
        try {
            RunOnBoot::setEnabled(checked);
        } catch (const std::exception& e) {
            logger().e(std::string("Cannot change launch at startup: ") + e.what());
        }
    });
    column->addWidget(launch_);
    column->addWidget(Spacing::vertical(20));

    debug_ = new QNCheckBox(QStringLiteral("Enable debug log"), this);
    debug_->setObjectName(QStringLiteral("enableDebugLog"));
    connect(debug_, &QCheckBox::clicked, this, [this] {
        // The box shows the service's level, which changes only by the restart.
        debug_->setChecked(sdkConfig.logLevel == SDKLogLevel::Debug);
        askRestart(toggledDebug(sdkConfig));
    });
    column->addWidget(debug_);
    column->addWidget(Spacing::vertical(20));

    port_ = inkLabel(QString(), 15, QFont::Medium, this);
    port_->setObjectName(QStringLiteral("connectionPort"));
    column->addWidget(port_);
    column->addWidget(Spacing::vertical(8));
    changePort_ = new QNButton(QStringLiteral("Change port"), QNButtonType::secondary, [this] { changePort(); }, this);
    changePort_->setObjectName(QStringLiteral("changePort"));
    setAccessibleNameQuietly(changePort_, QStringLiteral("Change port"));
    changePort_->setButtonHeight(25);
    changePort_->setTextStyle(
        QNTextStyle{.fontSize = 12, .weight = {}, .color = {}, .letterSpacing = {}, .underline = {}});
    column->addWidget(changePort_, 0, Qt::AlignLeft);
    column->addWidget(Spacing::vertical(20));
    column->addWidget(new ThemeChoiceButton(this));
    column->addWidget(Spacing::vertical(20));

    // Start-up behaviour: stored at once, read at the next close or start.
    const auto preferenceBox = [this, column](const char* name, void (*store)(bool)) {
        // Made without a text; refresh() supplies the translation and the stored state.
        auto* box = new QNCheckBox(QString(), this);
        box->setObjectName(QLatin1String(name));
        box->setWordWrap(true);
        connect(box, &QCheckBox::clicked, this, [store](bool checked) { store(checked); });
        column->addWidget(box);
        return box;
    };
    keepInTray_ = preferenceBox("keepRunningInTray", &QuarnelPreferences::setKeepRunningInTray);
    column->addWidget(Spacing::vertical(8));
    startMinimised_ = preferenceBox("startMinimised", &QuarnelPreferences::setStartMinimised);
    // Hidden in a window without a tray: there would be no way back to it.
    startMinimised_->setVisible(g_trayAvailable);
    // Hidden together with the box above it. Otherwise the gaps on both sides of the missing box
    // would add up to 16 instead of 8.
    QWidget* afterStartMinimised = Spacing::vertical(8);
    afterStartMinimised->setVisible(g_trayAvailable);
    column->addWidget(afterStartMinimised);
    connectAtStart_ = preferenceBox("connectAtStart", &QuarnelPreferences::setConnectAtStart);
    column->addWidget(Spacing::vertical(20));

    version_ = inkLabel(QString(), 14, QFont::Normal, this);
    version_->setObjectName(QStringLiteral("settingsVersion"));
    column->addWidget(version_);
    column->addStretch(1);

    // Comes last because refresh() uses the widget pointers, which have no value until the code
    // above has set them.
    bindState(this, [this] { refresh(); }, language(), &state_.auth());
}

// The preferences are read again on each run, while launch at startup and the service's values
// come from the members that load() fills. Before that the debug box is off and the port reads
// "Automatic".
void SettingsContent::refresh() {
    launch_->setText(t().settings.launch_at_startup);
    setAccessibleNameQuietly(launch_, t().settings.launch_at_startup);
    launch_->setChecked(launchAtStartup);
    debug_->setChecked(sdkConfig.logLevel == SDKLogLevel::Debug);
    port_->setText(QStringLiteral("Connection port: ") + portText(sdkConfig.sdkNodePort));
    keepInTray_->setText(t().settings.keep_running_in_the_tray_when_the_window_is_closed);
    keepInTray_->setChecked(QuarnelPreferences::getKeepRunningInTray());
    startMinimised_->setText(t().settings.start_minimised_to_the_tray);
    startMinimised_->setChecked(QuarnelPreferences::getStartMinimised());
    connectAtStart_->setText(t().settings.connect_when_the_application_starts);
    connectAtStart_->setChecked(QuarnelPreferences::getConnectAtStart());
    version_->setText(versionText(state_.auth()));
}

void SettingsContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can get several show events; the flag keeps later ones from reading again and
    // overwriting what the user has changed since.
    if (loadStarted_) return;
    loadStarted_ = true;
    // Runs from the event loop, after the show event has returned. With this as receiver, the
    // timer is dropped if the widget is destroyed first.
    QTimer::singleShot(10, this, &SettingsContent::load);
}

void SettingsContent::load() {
    // The lambda takes its state as parameters, not captures: parameters are copied into the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
    // suspension.
    detach(
        [](GlobalProvider& global, QPointer<SettingsContent> self) -> QCoro::Task<void> {
            const bool enabled = RunOnBoot::isEnabled();
            const std::optional<SDKConfig> config = co_await global.readServiceConfig();
            // The dialog may have been closed during the wait, so self is checked before any
            // member is touched.
            if (!self) co_return;
            self->launchAtStartup = enabled;
            // An empty result leaves the defaults in place, yet loading still counts as finished:
            // loaded() says that the reading is over, not that a configuration was found.
            if (config) self->sdkConfig = *config;
            self->loaded_ = true;
            self->refresh();
            Q_EMIT self->loaded();
        }(state_.global(), this),
        "settings load");
}

// The port at opening time is remembered for the comparison in the callback.
void SettingsContent::changePort() {
    const std::optional<qint64> configured = sdkConfig.sdkNodePort;
    QPointer<SettingsContent> self(this);
    showSelectDialog(
        this,
        [self, configured](int index) {
            if (!self) return;
            const std::optional<qint64> port = portForChoice(index);
            // Compares ports, not list positions. With 8080 configured, "Automatic" is
            // preselected, but picking it gives no port, which differs from 8080 and so leads to
            // the restart question.
            if (port == configured) {
                // With the selection dialog's own close this closes the
                // settings dialog too: nothing changes.
                closeTopmostDialog(self);
                return;
            }
            SDKConfig copy = self->sdkConfig.clone();
            copy.sdkNodePort = port;
            // The question is opened from the event loop, once this callback has returned, instead
            // of from within the selection dialog's handling. Both the receiver and the check
            // inside cover a settings dialog that is gone by then.
            QTimer::singleShot(50, self, [self, copy] {
                if (self) self->askRestart(copy);
            });
        },
        portChoices(), QStringLiteral("Select connection port"), portChoiceIndex(configured));
}

// sdkConfig is left as it is; the changed copy lives in the question alone, so Cancel has nothing
// to undo.
void SettingsContent::askRestart(const SDKConfig& config) {
    auto* modal = new QNModal(t().settings.application_settings, new RestartQuestion(state_, config));
    modal->setObjectName(QStringLiteral("restartQuestion"));
    setAccessibleNameQuietly(modal, t().settings.application_settings);
    modal->setFixedWidth(316);
    modal->setMinimumHeight(210);
    showDialog(this, modal);
}

// ---- RestartQuestion ----

RestartQuestion::RestartQuestion(AppState& state, SDKConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)), state_(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);
    auto* text = inkLabel(
        QStringLiteral("The Quarnel service will need to be restarted. Do you want to continue?"), 15, QFont::Medium, this);
    text->setObjectName(QStringLiteral("restartText"));
    column->addWidget(text);
    // Tunnels and the privacy route end with the service: say so before it happens.
    closesConnections_ = inkLabel(QString(), 15, QFont::Bold, this);
    closesConnections_->setObjectName(QStringLiteral("restartClosesConnections"));
    // Kept as a member so that refresh() can hide it with the warning; left visible, it would
    // widen the gap above the button from 20 to 28.
    closesGap_ = Spacing::vertical(8, this);
    column->addWidget(closesGap_);
    column->addWidget(closesConnections_);
    column->addWidget(Spacing::vertical(20));
    confirm_ = new QNButton(t().common.confirm, QNButtonType::primary, [this] { confirm(); }, this);
    confirm_->setObjectName(QStringLiteral("restartConfirm"));
    setAccessibleNameQuietly(confirm_, t().common.confirm);
    confirm_->setFillWidth(true);
    column->addWidget(confirm_);
    column->addWidget(Spacing::vertical(10));
    cancel_ = new QNButton(t().common.cancel, QNButtonType::secondary, [this] { closeTopmostDialog(this); }, this);
    cancel_->setObjectName(QStringLiteral("restartCancel"));
    setAccessibleNameQuietly(cancel_, t().common.cancel);
    cancel_->setFillWidth(true);
    column->addWidget(cancel_);

    // Bound to the global state as well as the language, so the warning can follow connections
    // that start or end while the question is open.
    bindState(this, [this] { refresh(); }, language(), &state_.global());
}

// Reports what refresh() decided even before the dialog is on screen, when isVisible() would still
// be false.
bool RestartQuestion::warnsOfClosedConnections() const { return !closesConnections_->isHidden(); }

void RestartQuestion::refresh() {
    const bool closes = state_.global().hasActiveConnections();
    closesConnections_->setText(closes ? t().settings.active_connections_will_be_closed : QString());
    closesConnections_->setVisible(closes);
    closesGap_->setVisible(closes);
    confirm_->setText(t().common.confirm);
    cancel_->setText(t().common.cancel);
}

void RestartQuestion::confirm() {
    // The loading state doubles as the guard against a second press sending the configuration
    // twice.
    if (confirm_->isLoading()) return;
    // Busy from the press on; Cancel could no longer stop what was sent.
    confirm_->setLoading(true);
    cancel_->setEnabled(false);
    // The configuration is passed by value, so the coroutine owns its copy and can finish even if
    // the question is destroyed meanwhile.
    detach(
        [](GlobalProvider& global, QPointer<RestartQuestion> self, SDKConfig config) -> QCoro::Task<void> {
            try {
                co_await global.applyConfigAndRestart(config);
                // The service goes away now; losing the link closes this question.
                co_return;
            } catch (const std::exception& e) {
                // Not reported: the question stays open for another try.
                logger().e(std::string("Cannot apply the settings: ") + e.what());
            }
            // Reached only after a failure, as success returns above and leaves the buttons busy.
            if (!self) co_return;
            self->confirm_->setLoading(false);
            self->cancel_->setEnabled(true);
        }(state_.global(), this, config_),
        "settings restart");
}

// ---- showSettingsDialog ----

void showSettingsDialog(AppState& state, QWidget* context) {
    // Each call builds new content, so each opening reads the service's configuration and the
    // startup entry again. The content keeps a reference to state, which must outlive the dialog.
    auto* modal = new QNModal(t().settings.application_settings, new SettingsContent(state));
    modal->setObjectName(QStringLiteral("settingsDialog"));
    setAccessibleNameQuietly(modal, t().settings.application_settings);
    showDialog(context, modal);
}

}  // namespace quarnel

#include "moc_settings_dialog.cpp"
