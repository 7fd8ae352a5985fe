#pragma once

#include "ui/components/qn_card.h"

class QLabel;

namespace quarnel {

class AppState;

class QNButton;
class QNMessageLabel;

// The notice that a newer version must be installed before signing in.
class NeedToUpgradeCard : public QNCard {
    Q_OBJECT
public:
    explicit NeedToUpgradeCard(AppState& state, QWidget* parent = nullptr);

    // The sentence with both versions ("unknown" for a missing one).
    QString upgradeText() const;

private:
    void refresh();

    QLabel* heading_;
    QNMessageLabel* text_;
    QNButton* download_;
    AppState& state_;
};

}  // namespace quarnel
