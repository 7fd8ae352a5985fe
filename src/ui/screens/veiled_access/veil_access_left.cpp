/*
 * Shows one of three shapes through a LoadPlace and keeps the control column in step with the
 * route state. refresh() chooses the shape from the stored error and the provider's isReady, while
 * buildControls() creates the column and binds it to refreshControls(), which copies provider
 * state into the widgets. Presses go the other way: they call the provider or open a dialog, and
 * the result comes back through the bindings. The control pointers are set in buildControls() and
 * reset in clearControls(), so code that uses them has to run between the two.
 */
#include "ui/screens/veiled_access/veil_access_left.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"
#include "ui/components/announcer.h"
#include "ui/components/load_place.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/screens/veiled_access/request_check_box.h"
#include "ui/screens/veiled_access/veil_access_advanced_customization.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quarnel {

namespace {

// Uses nothing of the panel, so the panel may be replaced while the operation runs. The context is
// taken by value, and the coroutine's own copy keeps it alive until the outcome is shown. The
// provider is held by reference and has to outlive the wait.
QCoro::Task<void> connectOrDisconnectWith(VeiledAccessProvider& access, std::shared_ptr<WidgetViewContext> context) {
    const RouteOutcome outcome = co_await access.connectOrDisconnect();
    context->show(outcome);
}

// Starts empty; refreshControls() fills in the text. The height is fixed, while the preferred
// width may shrink in a narrow column.
QNElidedLabel* addressLine(const QString& name, QFont::Weight weight, QWidget* parent) {
    auto* label = new QNElidedLabel(QString(), parent);
    label->setObjectName(name);
    label->setFont(kitFont(12, weight));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

}  // namespace

// Appended to a load error after a blank line by the failureText callback below, so callers of
// setError() pass the error alone.
QString VeilAccessLeft::contactText() { return QStringLiteral("Please contact Quarnel if the error still persists."); }

// Stands in for load failures that bring no message of their own for the user; the page shows the
// message of a QuarnelAPIException instead.
QString VeilAccessLeft::unknownErrorText() { return QStringLiteral("Application encountered an unknown error."); }

VeilAccessLeft::VeilAccessLeft(AppState& state, std::shared_ptr<WidgetViewContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), state_(state) {
    setObjectName(QStringLiteral("veilAccessLeft"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LoadPlace::Parts parts;
    parts.content = [this](QWidget* parent) { return buildControls(parent); };
    parts.failureText = [](const QString& error) { return error + QStringLiteral("\n\n") + contactText(); };
    parts.retry = [this] { Q_EMIT retryRequested(); };
    // The members point into widgets that the place retires, so they are reset along with them.
    parts.cleared = [this] { clearControls(); };
    parts.failureMargin = 20;
    place_ = new LoadPlace(this, layout, std::move(parts));
    connect(place_, &LoadPlace::rebuilt, this, &VeilAccessLeft::rebuilt);
    // Bound last, because refresh() dereferences place_.
    bindState(this, [this] { refresh(); }, language(), &state_.access());
}

// The error outlasts later state notifications, since refresh() looks at it before isReady. Only
// clearError() removes it; a second call replaces the text.
void VeilAccessLeft::setError(const QString& error) {
    error_ = error;
    refresh();
}

// The shape then depends on isReady alone: the spinner while it is false, the controls at once if
// the data is already there.
void VeilAccessLeft::clearError() {
    error_.reset();
    refresh();
}

void VeilAccessLeft::refresh() {
    // Only a change of what is shown builds anew; the controls follow the
    // state through their own bindings.
    const QString language = languageCode(LocaleSettings::instance().currentLocale());
    // Button labels and check box texts are fixed when the column is built, so a new language
    // needs new widgets even though the shape stays the same.
    if (place_->shows() && language != builtLanguage_) {
        // Stored before rebuilding: a refresh() reached during the rebuild then finds equal codes
        // and does not start another.
        builtLanguage_ = language;
        rebuild();
        return;
    }
    builtLanguage_ = language;
    // The error is tested first: with an error set and isReady true, the failure is still what
    // shows.
    if (error_) place_->show(LoadPlace::Shape::failed, *error_);
    else place_->show(state_.access().isReady ? LoadPlace::Shape::content : LoadPlace::Shape::loading);
}

void VeilAccessLeft::rebuild() { place_->rebuild(); }

// shownStatus_ is left alone on purpose: after a rebuild in another language refreshControls()
// finds the same status there and announces nothing. scroll_ is reset by hand although it is a
// QPointer, because the retired area may still exist for a while.
void VeilAccessLeft::clearControls() {
    scroll_ = nullptr;
    indicator_ = nullptr;
    statusText_ = nullptr;
    addressBlock_ = nullptr;
    addressFirst_ = addressSecond_ = addressCountry_ = nullptr;
    targetCountry_ = connectButton_ = customize_ = nullptr;
    customization_ = nullptr;
}

// Creates the widgets with the texts that depend only on the language. Whatever depends on the
// route, such as the status, the address lines and the connect label, stays empty here and is
// filled by refreshControls().
QWidget* VeilAccessLeft::buildControls(QWidget* parent) {
    const auto& tr = t();
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("controlsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column scrolls to the focused control; the area itself is no tab stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll_ = scroll;

    // Created without a parent; setWidget() hands it to the scroll area further down.
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("controls"));
    // Replaced with each new column, so that it works on the current widgets and not on retired
    // ones.
    parking_ = FocusParking(controls);
    auto* column = new QVBoxLayout(controls);
    // Room at the bottom for the map button that floats over the panel.
    column->setContentsMargins(24, 24, 24, 56);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Veiled Access"), controls);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(kitFont(28, QFont::Bold));
    column->addWidget(title);
    column->addSpacing(20);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    indicator_ = new QNStatusIndicator(QNStatusIndicatorState::inactive, 25, controls);
    indicator_->setObjectName(QStringLiteral("statusIndicator"));
    statusRow->addWidget(indicator_);
    statusText_ = new QLabel(controls);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setFont(kitFont(18, QFont::DemiBold));
    statusRow->addWidget(statusText_, 1);
    column->addLayout(statusRow);
    column->addSpacing(16);

    // Two lines, then the country in bold: separate plain labels, since the
    // address and the country come from the service.
    addressBlock_ = new QWidget(controls);
    addressBlock_->setObjectName(QStringLiteral("addressBlock"));
    auto* addressLines = new QVBoxLayout(addressBlock_);
    addressLines->setContentsMargins(0, 0, 0, 0);
    addressLines->setSpacing(0);
    addressFirst_ = addressLine(QStringLiteral("addressFirstLine"), QFont::Normal, addressBlock_);
    addressLines->addWidget(addressFirst_);
    auto* secondRow = new QHBoxLayout;
    // One space wide in the label's own font, so that the address and the country read as one line
    // of text. The stretch after them takes the spare width and keeps the two together.
    secondRow->setSpacing(addressFirst_->fontMetrics().horizontalAdvance(u' '));
    addressSecond_ = addressLine(QStringLiteral("addressSecondLine"), QFont::Normal, addressBlock_);
    addressCountry_ = addressLine(QStringLiteral("addressCountry"), QFont::Bold, addressBlock_);
    secondRow->addWidget(addressSecond_);
    secondRow->addWidget(addressCountry_);
    secondRow->addStretch(1);
    addressLines->addLayout(secondRow);
    column->addWidget(addressBlock_);
    column->addSpacing(4);

    targetCountry_ = new QNButton(tr.veiled_access.select_target_country, QNButtonType::link, controls);
    targetCountry_->setObjectName(QStringLiteral("selectTargetCountry"));
    targetCountry_->setTextAlignment(Qt::AlignLeft);
    targetCountry_->setButtonHeight(30);
    targetCountry_->setAction([this] { selectTargetCountry(); });
    // Aligned left, the link keeps its own width instead of filling the column, so the empty space
    // beside it does not react to clicks.
    column->addWidget(targetCountry_, 0, Qt::AlignLeft);
    column->addSpacing(16);

    connectButton_ = new QNButton(QString(), QNButtonType::primary, controls);
    connectButton_->setObjectName(QStringLiteral("connectButton"));
    connectButton_->setFillWidth(true);
    // A local copy for the callbacks below, so that those of the check boxes need not capture the
    // panel.
    std::shared_ptr<WidgetViewContext> context = context_;
    connectButton_->setAction([this, context] {
        detach(connectOrDisconnectWith(state_.access(), context), "connectOrDisconnect");
    });
    column->addWidget(connectButton_);
    column->addSpacing(16);

    auto& provider = state_.access();
    // The first callback reads the provider's value, the second handles a request to change it. A
    // refused request returns before the setter, so the provider's value stays as it was.
    auto* autoRetry = new RequestCheckBox(
        state_,
        [&provider] { return provider.autoReconnect; },
        [context, &provider](bool value) {
            // Checked at the press rather than by disabling the box, so the user is told why
            // nothing changes. The status and the alert text are both read at that moment and are
            // therefore current.
            if (isRouteLocked(provider.status())) {
                context->showAlert(t().error.please_firstly_disconnect);
                return;
            }
            provider.setAutoRetry(value);
        },
        controls);
    autoRetry->setObjectName(QStringLiteral("autoRetry"));
    column->addWidget(
        checkBoxRow(autoRetry, tr.veiled_access.auto_retry_on_connection_lost_preserve_connectivity, controls));
    column->addSpacing(8);

    auto* killSwitch = new RequestCheckBox(
        state_,
        [&provider] { return provider.killSwitch; },
        [context, &provider](bool value) {
            // The lock is tested before the dependency on auto reconnect: with a locked route and
            // auto reconnect off, the user is first told to disconnect, and hears about auto
            // reconnect only on a later try.
            if (isRouteLocked(provider.status())) {
                context->showAlert(t().error.please_firstly_disconnect);
                return;
            }
            if (!provider.autoReconnect) {
                context->showAlert(t().veiled_access.kill_switch_requires_auto_reconnect_to_be_enabled);
                return;
            }
            provider.setKillSwitch(value);
        },
        controls);
    killSwitch->setObjectName(QStringLiteral("killSwitch"));
    column->addWidget(checkBoxRow(killSwitch, tr.veiled_access.kill_switch_mode_preserve_anonymity, controls));
    column->addSpacing(16);

    customize_ = new QNButton(tr.veiled_access.advanced.customize_nodes, QNButtonType::link, controls);
    customize_->setObjectName(QStringLiteral("customizeNodes"));
    customize_->setTextAlignment(Qt::AlignLeft);
    customize_->setButtonHeight(30);
    // Changes only the provider; the panel appears when the binding runs refreshControls(), which
    // passes customNodes to showCustomization().
    customize_->setAction([this] { state_.access().toggleCustomNodes(); });
    column->addWidget(customize_, 0, Qt::AlignLeft);
    customization_ = new VeilAccessAdvancedCustomization(state_, controls);
    // Hidden while the link is visible: showCustomization() relies on exactly one of the two being
    // shown.
    customization_->setVisible(false);
    column->addWidget(customization_);
    column->addStretch(1);

    // The scroll area takes ownership here. This has to precede the binding below, whose callback
    // ignores a column that is not the widget of scroll_.
    scroll->setWidget(controls);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the background fill of its widget on.
    controls->setAutoFillBackground(false);

    // Retired controls wait parentless for their deletion and can outlive
    // this panel, so the panel is checked before it is used.
    bindState(
        controls,
        [self = QPointer<VeilAccessLeft>(this), controls] {
            if (self && self->scroll_ && self->scroll_->widget() == controls) self->refreshControls();
        },
        &provider, &state_.global());
    return scroll;
}

// Reads the status once and derives the indicator, texts, lock and button from that one value, so
// they cannot disagree within a pass. It needs the control pointers, which the binding ensures by
// checking scroll_ first.
void VeilAccessLeft::refreshControls() {
    auto& provider = state_.access();
    const UserRouteStatus status = provider.status();
    const bool locked = isRouteLocked(status);
    const RouteStatusView view = routeStatusView(status);

    indicator_->setState(view.indicator);
    statusText_->setText(t().status.status_status(view.statusWord));
    // Said wherever focus is ("Status: Connected"); not at the first showing
    // nor when only the language changed.
    if (shownStatus_ && *shownStatus_ != status) announce(this, statusText_->text());
    shownStatus_ = status;

    auto countryOf = [&provider](const QString& ip) { return provider.getNodeByIP(ip).country; };
    const QuarnelNodeConstraint& far = constraintAt(provider.routeConstraint, NodeRole::far);
    const std::optional<QString> connectedFar = provider.getConnectedNodeIP(NodeRole::far);
    // Kept in a member because selectTargetCountry() later uses it to find the row to preselect.
    displayedCountry_ = displayedFarnodeCountry(connectedFar, far, countryOf);
    const AddressBlock block = addressBlock(status, far, connectedFar, displayedCountry_);
    addressFirst_->setText(block.firstLine);
    addressSecond_->setText(block.secondLine);
    addressCountry_->setText(block.country);
    // The address is spread over three labels; naming their container gives assistive tools the
    // whole of it as one text.
    setAccessibleNameQuietly(addressBlock_, block.plainText());

    // Follows the lock, whereas the connect button follows its own flag from the view, so the two
    // can differ.
    parking_.setEnabled(targetCountry_, !locked);

    // Label, type and loading state are written only when they differ, so a notification about
    // something else leaves the button untouched.
    if (connectButton_->text() != view.connectLabel) connectButton_->setText(view.connectLabel);
    if (connectButton_->type() != view.connectType) connectButton_->setType(view.connectType);
    parking_.setEnabled(connectButton_, view.connectEnabled);
    // A press in flight: busy at once, and deaf until it has ended.
    if (connectButton_->isLoading() != provider.isBusy()) connectButton_->setLoading(provider.isBusy());

    showCustomization(provider.customNodes);
}

void VeilAccessLeft::showCustomization(bool shown) {
    // Asks about visibility relative to the parent: isVisible() would be false for a panel that is
    // switched on while the whole screen is hidden, and the comparison would then mislead.
    if (customization_->isVisibleTo(customization_->parentWidget()) == shown) return;
    // The link and the panel take each other's place: focus on the one that
    // goes moves to the one that comes, before the hiding would pass it on.
    QWidget* focus = QApplication::focusWidget();
    // For example, when opening, focus on the link counts as leaving, but focus on the connect
    // button does not and stays where it is.
    const bool focusLeaving = focus && (shown ? focus == customize_ : customization_->isAncestorOf(focus));
    QWidget* coming = shown ? static_cast<QWidget*>(customization_) : customize_;
    QWidget* going = shown ? static_cast<QWidget*>(customize_) : customization_;
    // Shown before the focus moves, since a hidden widget cannot take it.
    coming->show();
    if (focusLeaving) {
        QWidget* target = shown ? customization_->firstControl() : customize_;
        target->setFocus(Qt::OtherFocusReason);
    }
    going->hide();
}

void VeilAccessLeft::selectTargetCountry() {
    auto& provider = state_.access();
    // In reading order for the user's language; the shown country stays chosen.
    const QStringList pool = provider.getCountryPool(NodeRole::far);
    QStringList countries;
    // readingOrder() yields positions in the pool, not names: positions 2, 0, 1 turn a, b, c into
    // c, a, b.
    for (int i : readingOrder(pool)) countries << pool.at(i);
    const QString title = t().veiled_access.select_target_country;
    // Dialogs hang on the window: a language change may replace this panel.
    showSelectDialog(
        window(),
        [countries, access = QPointer<VeiledAccessProvider>(&provider)](int index) {
            // The index refers to the list captured when the dialog opened, so a pool that changes
            // meanwhile cannot shift the choice. An index outside that list, or a provider that is
            // gone, changes nothing.
            if (!access || index < 0 || index >= countries.size()) return;
            // Fixes only the country and replaces the role's former constraint, including a single
            // node chosen earlier.
            access->setNodeConstraint(NodeRole::far, QuarnelNodeConstraint{countries.at(index), std::nullopt});
        },
        countries, title, int(countries.indexOf(displayedCountry_)));
}

}  // namespace quarnel

#include "moc_veil_access_left.cpp"
