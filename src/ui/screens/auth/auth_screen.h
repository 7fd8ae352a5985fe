#pragma once

#include "ui/screens/auth/auth_card.h"

#include <QPointer>
#include <QWidget>

namespace quarnel {

class AppState;

class AuthCard;
class LandingPageLayout;

// The sign-in screen: a spinner until the account state is known, the upgrade
// notice when this build is too old, else the sign-in card.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthScreen(AppState& state, QWidget* parent = nullptr);

    AuthCard* authCard() const { return card_; }
    LandingPageLayout* landing() const { return layout_; }

private:
    // Spinner, upgrade notice or card: replaced only when that choice changes.
    void refresh();

    enum class Shown { none, spinner, upgrade, card };
    LandingPageLayout* layout_;
    QPointer<AuthCard> card_;
    Shown shown_ = Shown::none;
    AppState& state_;
};

}  // namespace quarnel
