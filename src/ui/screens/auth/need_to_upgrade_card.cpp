/*
 * Tells the user that this version is too old and offers the download page. The constructor builds
 * the heading, the sentence and the button without any text; refresh() fills them in from the
 * current language and the auth state. It is bound to both, so a language switch or a newly
 * learned version rewords the card in place.
 */
#include "ui/screens/auth/need_to_upgrade_card.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/auth_provider.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/url_opener.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quarnel {

// The base gets no content at first: the body is assembled here and handed over with setContent()
// at the end.
NeedToUpgradeCard::NeedToUpgradeCard(AppState& state, QWidget* parent) : QNCard(nullptr, parent), state_(state) {
    setObjectName(QStringLiteral("needToUpgradeCard"));
    // Narrower when the window is; the sentence then takes more lines.
    setMaximumWidth(445);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // One palette serves both the heading and the sentence, so a change to it recolours the two
    // together.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    heading_ = new QLabel(body);
    heading_->setObjectName(QStringLiteral("upgradeHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setFont(kitFont(22, QFont::Bold));
    heading_->setPalette(pal);
    heading_->setAlignment(Qt::AlignCenter);
    column->addWidget(heading_);
    column->addWidget(Spacing::vertical(14));

    // The versions come from the service: never read as markup, and a long
    // one breaks anywhere rather than widening the card.
    text_ = new QNMessageLabel(QString(), body);
    text_->setObjectName(QStringLiteral("upgradeText"));
    text_->setFont(kitFont(15));
    text_->setPalette(pal);
    text_->setAlignment(Qt::AlignCenter);
    column->addWidget(text_);
    column->addWidget(Spacing::vertical(24));

    // The address is worked out on each click, not when the card is built. The action captures
    // nothing, so it does not depend on the card's lifetime.
    download_ = new QNButton(QString(), QNButtonType::primary,
                             [] { openUrl(downloadUrl(QStringLiteral("/download"))); }, body);
    download_->setObjectName(QStringLiteral("goToDownload"));
    download_->setFillWidth(true);
    column->addWidget(download_);
    setContent(body);

    bindState(this, [this] { refresh(); }, language(), &state_.auth());
}

// Each version falls back on its own: with the current one known and the latest missing, the
// sentence names the first and says "unknown" for the second.
QString NeedToUpgradeCard::upgradeText() const {
    const AuthProvider& auth = state_.auth();
    const QString unknown = QStringLiteral("unknown");
    return t().landing_page.you_are_using_quarnel_orlix_version_currentversion_but(
        auth.currentVersion ? auth.currentVersion->version : unknown,
        auth.latestVersion ? auth.latestVersion->version : unknown);
}

void NeedToUpgradeCard::refresh() {
    heading_->setText(t().landing_page.new_version_available);
    text_->setText(upgradeText());
    download_->setText(t().landing_page.go_to_download);
}

}  // namespace quarnel

#include "moc_need_to_upgrade_card.cpp"
