/*
 * Keeps one of three contents in the landing frame, chosen from the auth status: spinner, upgrade
 * notice or sign-in card. The auth state is bound to refresh(), which compares the wanted content
 * with the one last shown and builds a new one on a difference. setContent() deletes the content
 * it replaces, so a card that is left and returned to starts afresh.
 */
#include "ui/screens/auth/auth_screen.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/auth_provider.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"
#include "ui/screens/auth/auth_card.h"
#include "ui/screens/auth/landing_page_layout.h"
#include "ui/screens/auth/need_to_upgrade_card.h"

#include <QVBoxLayout>

namespace quarnel {

AuthScreen::AuthScreen(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("authScreen"));
    layout_ = new LandingPageLayout(state_, nullptr, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);
    bindState(this, [this] { refresh(); }, &state_.auth());
}

void AuthScreen::refresh() {
    Shown wanted = Shown::card;
    switch (state_.auth().status) {
    case AuthStatus::notReady: wanted = Shown::spinner; break;
    case AuthStatus::mustUpgrade: wanted = Shown::upgrade; break;
    default: break;
    }
    // The card keeps its state (typed text, form) across notifications.
    if (wanted == shown_) return;
    // shown_ starts as none, which no status maps to, so the first refresh builds a content.
    shown_ = wanted;
    // Another content: a focused footer link keeps the focus.
    const ViewPlace place(this);
    switch (wanted) {
    case Shown::spinner: {
        auto* spinner = new QNLoadingIcon(40);
        spinner->setObjectName(QStringLiteral("authSpinner"));
        setAccessibleNameQuietly(spinner, t().common.loading);
        layout_->setContent(spinner);
        break;
    }
    case Shown::upgrade: layout_->setContent(new NeedToUpgradeCard(state_)); break;
    default:
        // card_ is a QPointer: once setContent() deletes this card for another content, authCard()
        // gives null.
        card_ = new AuthCard(state_);
        layout_->setContent(card_);
        break;
    }
    place.restore();
}

}  // namespace quarnel

#include "moc_auth_screen.cpp"
