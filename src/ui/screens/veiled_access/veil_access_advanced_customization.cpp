/*
 * Builds a panel with a select button per node role, where the user fixes the node by country or
 * by address or leaves it automatic. The shared access state owns the choices: the dialogs write
 * them with setNodeConstraint, and refresh, bound to that state and the global one, brings them
 * back into the labels and enabled states. A choice takes one dialog or two, the second started
 * from the callback of the first. These callbacks hold copies of the role, title and lists but a
 * reference to the provider, which must outlive an open dialog; they do not use the panel.
 */
#include "ui/screens/veiled_access/veil_access_advanced_customization.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_button.h"
#include "state/global_provider.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/select_dialog.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace quarnel {

using namespace std::chrono_literals;

namespace {

// The pause between closing the first dialog and opening the second.
constexpr auto kSecondDialogDelay = 50ms;

QLabel* bodyText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(kitFont(12));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Gives the language-independent part of a button's object name. The final return serves only a
// value outside the enum.
QString roleKey(NodeRole role) {
    switch (role) {
    case NodeRole::pu1: return QStringLiteral("pu1");
    case NodeRole::pu2: return QStringLiteral("pu2");
    case NodeRole::slave: return QStringLiteral("slave");
    case NodeRole::master: return QStringLiteral("master");
    case NodeRole::far: return QStringLiteral("far");
    }
    return {};
}

}  // namespace

// The panel itself is the holder on which focus waits while the buttons are locked.
VeilAccessAdvancedCustomization::VeilAccessAdvancedCustomization(AppState& state, QWidget* parent)
    : QWidget(parent), parking_(this), state_(state) {
    setObjectName(QStringLiteral("nodeCustomization"));
    // Read once, so a dialog opened later has the title in the language the panel was built in.
    for (NodeRole role : kNodeRoles) titles_.insert(role, nodeSelectTitle(role));

    const auto& tr = t().veiled_access.advanced;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Capturing by reference works because this helper runs only within the constructor. The
    // action inside it runs later, on a click, and so takes its own copy of the role.
    auto addButton = [&](NodeRole role) {
        auto* button = new QNButton(QString(), QNButtonType::select, this);
        button->setObjectName(QStringLiteral("nodeButton_") + roleKey(role));
        button->setFillWidth(true);
        button->setAction([this, role] { selectConstraint(state_.access(), role); });
        buttons_.insert(role, button);
        column->addWidget(button);
    };

    column->addWidget(bodyText(tr.select_pu1_and_pu2_nodes_your_device_will_firstly_conne, this));
    addButton(NodeRole::pu1);
    addButton(NodeRole::pu2);
    column->addSpacing(8);
    column->addWidget(bodyText(tr.select_slave_node_this_node_transfers_data_among_pu2_ma, this));
    addButton(NodeRole::slave);
    column->addSpacing(8);
    column->addWidget(bodyText(tr.select_master_node_your_data_exits_from_this_node, this));
    addButton(NodeRole::master);
    column->addSpacing(8);
    column->addWidget(bodyText(tr.select_farnode_this_is_your_public_ip, this));
    addButton(NodeRole::far);

    hideButton_ = new QNButton(tr.hide_node_customizations, QNButtonType::link, this);
    hideButton_->setObjectName(QStringLiteral("hideCustomization"));
    hideButton_->setTextAlignment(Qt::AlignLeft);
    hideButton_->setAction([this] { state_.access().toggleCustomNodes(); });
    column->addWidget(hideButton_, 0, Qt::AlignLeft);

    // Route events and choices change labels and enabled states in place, so
    // focus, a press in progress and the scroll position stay.
    bindState(this, [this] { refresh(); }, &state_.access(), &state_.global());
}

void VeilAccessAdvancedCustomization::refresh() {
    auto& provider = state_.access();
    const bool locked = isRouteLocked(provider.status());
    for (NodeRole role : kNodeRoles) {
        // Used without a null check, so each role in kNodeRoles needs an addButton call in the
        // constructor, before the state is bound.
        QNButton* button = buttons_.value(role);
        const QString label = getNodeDisplayConstraint(role, provider);
        // An event that leaves the label as it was does not touch the button.
        if (button->text() != label) button->setText(label);
        // Goes through the parking rather than setEnabled on the button, so a focused button that
        // gets locked has its focus back once the route unlocks.
        parking_.setEnabled(button, !locked);
    }
}

VeilAccessAdvancedCustomization::~VeilAccessAdvancedCustomization() = default;

QWidget* VeilAccessAdvancedCustomization::firstControl() const {
    QNButton* first = buttons_.value(NodeRole::pu1);
    // refresh locks all the role buttons together, so the first one stands for them all. The hide
    // button is not locked and can take focus while they are disabled.
    return first->isEnabled() ? static_cast<QWidget*>(first) : hideButton_;
}

QString VeilAccessAdvancedCustomization::getNodeDisplayConstraint(NodeRole role,
                                                                  const VeiledAccessProvider& provider) {
    // Combines the stored choice, the address connected in this role and a way to look up a
    // country by address into the button's label.
    return nodeDisplayConstraint(constraintAt(provider.routeConstraint, role), provider.getConnectedNodeIP(role),
                                 [&provider](const QString& ip) { return provider.getNodeByIP(ip).country; });
}

void VeilAccessAdvancedCustomization::selectConstraint(VeiledAccessProvider& provider, NodeRole role) {
    const auto& tr = t().veiled_access.advanced;
    // A language change may replace the panel while a dialog is open: dialogs
    // hang on the window, and the follow-up keeps the title as it was when the
    // panel was built.
    QPointer<QWidget> context = window();
    const QString title = titles_.value(role);
    showSelectDialog(
        context,
        [&provider, role, context, title](int index) {
            // The indexes follow the order of the entries given below: 0 automatic, 1 by country,
            // 2 by address. Reordering the entries means changing these tests too. An empty
            // constraint is what makes the role automatic.
            if (index == 0) {
                provider.setNodeConstraint(role, QuarnelNodeConstraint{});
                return;
            }
            // Any other index, such as -1, ends here and leaves the constraint unchanged.
            if (index != 1 && index != 2) return;
            // The window is the timer's context, so the second dialog is dropped if the window is
            // destroyed during the 50 ms. The check inside also covers a window that had gone
            // before the timer started.
            QTimer::singleShot(kSecondDialogDelay, context.data(), [&provider, role, context, title, index] {
                if (!context) return;
                if (index == 1)
                    selectConstraintByCountry(context, provider, role, title);
                else
                    selectConstraintByIP(context, provider, role, title);
            });
        },
        {tr.automatic, tr.by_country, tr.by_node_ip}, title);
}

void VeilAccessAdvancedCustomization::selectConstraintByCountry(QWidget* context, VeiledAccessProvider& provider,
                                                                NodeRole role, const QString& title) {
    const QStringList pool = provider.getCountryPool(role);
    QStringList countries;
    // The sorted copy is both shown and captured, so an index keeps its meaning even if the
    // provider's pool changes while the dialog is open. For a pool of B, A and an order of 1, 0
    // the list is A, B, and index 0 picks A.
    for (int i : readingOrder(pool)) countries << pool.at(i);
    showSelectDialog(
        context,
        [&provider, role, countries](int index) {
            if (index < 0 || index >= countries.size()) return;
            // Sets the country and leaves the address empty; the choice by address does the
            // reverse, so a new choice of one kind replaces the other.
            provider.setNodeConstraint(role, QuarnelNodeConstraint{countries.at(index), std::nullopt});
        },
        countries, title);
}

void VeilAccessAdvancedCustomization::selectConstraintByIP(QWidget* context, VeiledAccessProvider& provider,
                                                           NodeRole role, const QString& title) {
    const QList<QuarnelNode> nodes = provider.getNodePool(role);
    QStringList texts;
    texts.reserve(nodes.size());
    for (const QuarnelNode& node : nodes) texts << nodeEntryText(node);
    // In reading order, the nodes with their texts.
    QList<QuarnelNode> pool;
    QStringList entries;
    // readingOrder gives positions in texts, which match those in nodes. Filling both lists in one
    // loop keeps them parallel, so the index of a chosen entry is also the index of its node.
    for (int i : readingOrder(texts)) {
        pool << nodes.at(i);
        entries << texts.at(i);
    }
    showSelectDialog(
        context,
        [&provider, role, pool](int index) {
            // Also covers an empty pool, where no index is valid and the constraint stays as it
            // is.
            if (index < 0 || index >= pool.size()) return;
            // The address comes from the node, not from the entry's text, which is made only for
            // display.
            provider.setNodeConstraint(role, QuarnelNodeConstraint{std::nullopt, pool.at(index).address});
        },
        entries, title);
}

}  // namespace quarnel

#include "moc_veil_access_advanced_customization.cpp"
