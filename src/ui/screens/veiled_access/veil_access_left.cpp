#include "ui/screens/veiled_access/veil_access_left.h"

#include "i18n/locale_settings.h"
#include "state/detach.h"
#include "state/veiled_access_provider.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/components/qn_text_style.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/screens/veiled_access/request_check_box.h"
#include "ui/screens/veiled_access/veil_access_advanced_customization.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quarnel {

namespace {

QCoro::Task<void> connectOrDisconnectWith(std::shared_ptr<WidgetViewContext> context) {
    co_await VeiledAccessProvider::instance().connectOrDisconnect(context.get());
}

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kitFont(14));
    return label;
}

}  // namespace

QString VeilAccessLeft::contactText() { return QStringLiteral("Please contact Quarnel if the error still persists."); }

QString VeilAccessLeft::unknownErrorText() { return QStringLiteral("Application encountered an unknown error."); }

VeilAccessLeft::VeilAccessLeft(const std::optional<QString>& error, std::shared_ptr<WidgetViewContext> context,
                               QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("veilAccessLeft"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    if (error) {
        layout->setContentsMargins(20, 20, 20, 20);
        auto* text = centredText(*error + QStringLiteral("\n\n") + contactText(), this);
        text->setObjectName(QStringLiteral("loadError"));
        layout->addWidget(text);
        return;
    }
    if (!VeiledAccessProvider::instance().isReady) {
        auto* spinner = new QNLoadingIcon(50, colors::ink, this);
        spinner->setObjectName(QStringLiteral("loadingIcon"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("controlsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(buildControls());
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll_);
}

QWidget* VeilAccessLeft::buildControls() {
    auto& provider = VeiledAccessProvider::instance();
    const UserRouteStatus status = provider.status();
    const bool locked = isRouteLocked(status);
    const RouteStatusView view = routeStatusView(status);
    const auto& tr = t();
    auto countryOf = [&provider](const QString& ip) { return provider.getNodeByIP(ip).country; };
    const QuarnelNodeConstraint& far = constraintAt(provider.routeConstraint, NodeRole::far);
    const std::optional<QString> connectedFar = provider.getConnectedNodeIP(NodeRole::far);
    const QString country = displayedFarnodeCountry(connectedFar, far, countryOf);

    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    // Room at the bottom for the map button that floats over the panel.
    column->setContentsMargins(24, 24, 24, 56);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Veiled Access"), controls);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(kitFont(28, QFont::Bold));
    column->addWidget(title);
    column->addSpacing(20);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    auto* indicator = new QNStatusIndicator(view.indicator, 25, controls);
    indicator->setObjectName(QStringLiteral("statusIndicator"));
    statusRow->addWidget(indicator);
    auto* statusText = new QLabel(tr.status.status_status(view.statusWord), controls);
    statusText->setObjectName(QStringLiteral("statusText"));
    statusText->setTextFormat(Qt::PlainText);
    statusText->setFont(kitFont(18, QFont::DemiBold));
    statusRow->addWidget(statusText, 1);
    column->addLayout(statusRow);
    column->addSpacing(16);

    const AddressBlock block = addressBlock(status, far, connectedFar, country);
    auto* address = new QLabel(block.richText(), controls);
    address->setObjectName(QStringLiteral("addressBlock"));
    address->setTextFormat(Qt::RichText);
    address->setWordWrap(true);
    address->setFont(kitFont(12));
    address->setAccessibleName(block.plainText());
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(address);
    column->addSpacing(4);

    auto* target = new QNButton(tr.veiled_access.select_target_country, QNButtonType::link, controls);
    target->setObjectName(QStringLiteral("selectTargetCountry"));
    target->setTextAlignment(Qt::AlignLeft);
    target->setButtonHeight(30);
    target->setEnabled(!locked);
    target->setAction([this, country] { selectTargetCountry(country); });
    column->addWidget(target, 0, Qt::AlignLeft);
    column->addSpacing(16);

    auto* connectButton = new QNButton(view.connectLabel, view.connectType, controls);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setFillWidth(true);
    connectButton->setEnabled(view.connectEnabled);
    std::shared_ptr<WidgetViewContext> context = context_;
    connectButton->setAction(
        [context] { detach(connectOrDisconnectWith(context), "connectOrDisconnect"); });
    column->addWidget(connectButton);
    column->addSpacing(16);

    auto* autoRetry = new RequestCheckBox(
        provider.autoReconnect,
        [context](bool value) {
            auto& provider = VeiledAccessProvider::instance();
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
        provider.killSwitch,
        [context](bool value) {
            auto& provider = VeiledAccessProvider::instance();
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

    if (provider.customNodes) {
        column->addWidget(new VeilAccessAdvancedCustomization(controls));
    } else {
        auto* customize = new QNButton(tr.veiled_access.advanced.customize_nodes, QNButtonType::link, controls);
        customize->setObjectName(QStringLiteral("customizeNodes"));
        customize->setTextAlignment(Qt::AlignLeft);
        customize->setButtonHeight(30);
        customize->setAction([] { VeiledAccessProvider::instance().toggleCustomNodes(); });
        column->addWidget(customize, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return controls;
}

void VeilAccessLeft::selectTargetCountry(const QString& displayedCountry) {
    auto& provider = VeiledAccessProvider::instance();
    const QStringList countries = provider.getCountryPool(NodeRole::far);
    const QString title = t().veiled_access.select_target_country;
    // The window, not this panel: the choice rebuilds the panel before the dialog closes.
    showSelectDialog(
        window(),
        [countries](int index) {
            if (index < 0 || index >= countries.size()) return;
            VeiledAccessProvider::instance().setNodeConstraint(NodeRole::far,
                                                               QuarnelNodeConstraint{countries.at(index), std::nullopt});
        },
        countries, title, int(countries.indexOf(displayedCountry)));
}

}  // namespace quarnel
