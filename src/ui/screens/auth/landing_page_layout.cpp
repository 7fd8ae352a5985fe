#include "ui/screens/auth/landing_page_layout.h"

#include "i18n/locale_settings.h"
#include "state/auth_provider.h"
#include "ui/components/asset_image.h"
#include "ui/components/assets.h"
#include "ui/components/layout_centered.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialogs.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quarnel {

namespace {

constexpr const char* kBackground = "assets/quarnel_background.jpg";
constexpr const char* kLogo = "assets/quarnel_logo.png";

// White, with the background picture anchored at the bottom centre, covering.
class LandingBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), Qt::white);
        const QSizeF size = assetSize(QString::fromLatin1(kBackground));
        if (!size.isEmpty())
            paintAsset(painter, QString::fromLatin1(kBackground),
                       coverRect(size, QRectF(rect()), Qt::AlignBottom | Qt::AlignHCenter));
    }
};


}  // namespace

LandingPageLayout::LandingPageLayout(QWidget* content, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("landingPageLayout"));
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("landingColumn"));
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(20, 0, 20, 60);
    layout->setSpacing(0);
    layout->addWidget(new AssetImage(QString::fromLatin1(kLogo), 56, 200, QStringLiteral("Quarnel")), 0, Qt::AlignHCenter);
    layout->addWidget(Spacing::vertical(12));
    auto* title = new QLabel(QStringLiteral("Become Veiled"));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("landingTitle"));
    title->setFont(kitFont(30, QFont::ExtraBold));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    title->setPalette(pal);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(Spacing::vertical(24));

    frame_ = new LayoutCentered(new LandingBackground, column_, footerText(),
                                [this] { showChangeLanguageDialog(this); }, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);

    setContent(content);
    const auto updateFooter = [this] { frame_->setFooterText(footerText()); };
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, updateFooter);
    bindState(this, updateFooter, &AuthProvider::instance());
}

QString LandingPageLayout::footerText() {
    const auto& version = AuthProvider::instance().currentVersion;
    return t().common.version_version(version ? version->version : QStringLiteral("..."));
}

void LandingPageLayout::setContent(QWidget* content) {
    if (content == content_) return;
    delete content_;
    content_ = content;
    if (content_) static_cast<QVBoxLayout*>(column_->layout())->addWidget(content_, 0, Qt::AlignHCenter);
}

}  // namespace quarnel
