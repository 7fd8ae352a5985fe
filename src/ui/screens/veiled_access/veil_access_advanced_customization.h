#pragma once

#include "state/veiled_access_provider.h"
#include "ui/screens/veiled_access/focus_parking.h"

#include <QMap>
#include <QWidget>

namespace quarnel {

class AppState;

class QNButton;
class WidgetViewContext;

// The node customisation panel: for each route position, automatic, any node
// of a country, or one node by address. It only edits the provider's route
// constraint; the constraint is used on the next connect. Built once; labels and
// enabled states follow the state.
class VeilAccessAdvancedCustomization : public QWidget {
    Q_OBJECT
public:
    explicit VeilAccessAdvancedCustomization(AppState& state, QWidget* parent = nullptr);
    ~VeilAccessAdvancedCustomization() override;

    // The selection button of a role.
    QNButton* selectButton(NodeRole role) const { return buttons_.value(role); }
    QNButton* hideButton() const { return hideButton_; }
    // Where keyboard focus goes when the panel opens: the first selection
    // button, or the hide link while the route locks the buttons.
    QWidget* firstControl() const;
    // The dialog title of a role, fixed when the panel was built.
    QString title(NodeRole role) const { return titles_.value(role); }

    // The label of a role's selection button.
    static QString getNodeDisplayConstraint(NodeRole role, const VeiledAccessProvider& provider);

    // First choice: automatic, by country or by node address.
    void selectConstraint(VeiledAccessProvider& provider, NodeRole role);
    // Second choices, opened over `context` with the role's dialog title.
    // Static: the panel may have been replaced since the first choice.
    static void selectConstraintByCountry(QWidget* context, VeiledAccessProvider& provider, NodeRole role,
                                          const QString& title);
    static void selectConstraintByIP(QWidget* context, VeiledAccessProvider& provider, NodeRole role,
                                     const QString& title);

private:
    void refresh();

    FocusParking parking_;
    QMap<NodeRole, QString> titles_;
    QMap<NodeRole, QNButton*> buttons_;
    QNButton* hideButton_ = nullptr;
    AppState& state_;
};

}  // namespace quarnel
