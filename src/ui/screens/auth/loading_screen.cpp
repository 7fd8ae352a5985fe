#include "ui/screens/auth/loading_screen.h"

#include "i18n/locale_settings.h"
#include "state/global_provider.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/state_binding.h"
#include "ui/screens/auth/landing_page_layout.h"

#include <QVBoxLayout>

namespace quarnel {

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingScreen"));
    layout_ = new LandingPageLayout(nullptr, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);

    // Both contents are built once; the state picks the one shown.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    spinner_ = new QNLoadingIcon(40, colors::ink, content);
    spinner_->setObjectName(QStringLiteral("loadingSpinner"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    error_ = new QNErrorText;
    error_->setObjectName(QStringLiteral("preBootError"));
    error_->setAlignment(Qt::AlignCenter);
    errorCard_ = new QNCard(error_, content);
    errorCard_->setFixedWidth(445);
    column->addWidget(errorCard_);
    layout_->setContent(content);

    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, &LoadingScreen::refresh);
    bindState(this, [this] { refresh(); }, &GlobalProvider::instance());
}

QString LoadingScreen::errorText() const { return errorCard_->isVisibleTo(this) ? error_->text() : QString(); }

void LoadingScreen::refresh() {
    const auto& error = GlobalProvider::instance().preBootError;
    spinner_->setAccessibleName(t().common.loading);
    spinner_->setVisible(!error);
    errorCard_->setVisible(error.has_value());
    // The message comes from the service or the link: shown as plain text.
    error_->setText(error ? t().error.error_message(*error) : QString());
}

}  // namespace quarnel
