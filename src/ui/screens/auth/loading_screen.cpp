#include "ui/screens/auth/loading_screen.h"

#include "i18n/locale_settings.h"
#include "state/global_provider.h"
#include "ui/components/qn_card.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/screens/auth/landing_page_layout.h"

#include <QVBoxLayout>

namespace quarnel {

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingScreen"));
    layout_ = new LandingPageLayout(nullptr, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);
    connect(&GlobalProvider::instance(), &GlobalProvider::changed, this, &LoadingScreen::rebuild);
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, &LoadingScreen::rebuild);
    rebuild();
}

QString LoadingScreen::errorText() const { return showingError_ ? shownText_ : QString(); }

void LoadingScreen::rebuild() {
    const auto& error = GlobalProvider::instance().preBootError;
    if (!error) {
        if (showingError_ || !layout_->content()) {
            auto* spinner = new QNLoadingIcon(40);
            spinner->setObjectName(QStringLiteral("loadingSpinner"));
            spinner->setAccessibleName(t().common.loading);
            layout_->setContent(spinner);
        }
        showingError_ = false;
        shownText_.clear();
        return;
    }
    const QString text = t().error.error_message(*error);
    if (showingError_ && text == shownText_) return;
    auto* line = new QNErrorText(text);
    line->setObjectName(QStringLiteral("preBootError"));
    line->setAccessibleName(text);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    auto* card = new QNCard(line);
    card->setFixedWidth(445);
    layout_->setContent(card);
    showingError_ = true;
    shownText_ = text;
}

}  // namespace quarnel
