#include "ui/screens/auth/landing_page_layout.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/auth_provider.h"
#include "ui/components/asset_image.h"
#include "ui/components/assets.h"
#include "ui/components/layout_centered.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/qn_theme.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/dialogs.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace quarnel {

namespace {

constexpr const char* kBackground = "assets/quarnel_background.jpg";
constexpr const char* kBackgroundDark = "assets/quarnel_background_dark.jpg";
constexpr const char* kLogo = "assets/quarnel_logo.png";
constexpr const char* kLogoOnDark = "assets/quarnel_logo_white_on_dark.png";
constexpr int kLogoHeight = 56;
constexpr int kSideMargin = 20;
// Room for the footer below the column.
constexpr int kFooterRoom = 60;

// The surface, with the scheme's background picture anchored at the bottom
// centre, covering.
class LandingBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), colors::surface);
        const QString background = QString::fromLatin1(QNTheme::instance().isDark() ? kBackgroundDark : kBackground);
        const QSizeF size = assetSize(background);
        if (!size.isEmpty())
            paintAsset(painter, background,
                       coverRect(size, QRectF(rect()), Qt::AlignBottom | Qt::AlignHCenter));
    }
};

// Blank space left of the logo's drawing minus blank space right of it, in
// logical pixels.
int logoSkew(const QPixmap& drawn) {
    const QImage picture = drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = picture.width(), right = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) < 16) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (right < left) return 0;
    return int(std::lround((left - (picture.width() - 1 - right)) / picture.devicePixelRatio()));
}

// The logo's picture leaves more blank space on one side than on the other:
// padded on the other side, so that what is drawn sits on the centre line.
QWidget* centredLogo() {
    auto* logo = new AssetImage(QString::fromLatin1(kLogo), kLogoHeight, 200, QStringLiteral("Quarnel"));
    logo->setDarkName(QString::fromLatin1(kLogoOnDark));
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("landingLogo"));
    auto* row = new QHBoxLayout(box);
    const int skew = logoSkew(logo->picture());
    row->setContentsMargins(std::max(0, -skew), 0, std::max(0, skew), 0);
    row->addWidget(logo);
    box->setFixedSize(box->sizeHint());
    return box;
}

// One view centred at most `maxWidth` wide (narrower when the room is), as
// tall as it needs at the width it really gets. A layout alignment would
// measure a wrapping view at the full width and then give it less.
class CentredColumn : public QWidget {
public:
    CentredColumn(QWidget* child, int maxWidth) : child_(child), maxWidth_(maxWidth) {
        child_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QWidget* child() const { return child_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return childHeight(childWidth(width)); }
    QSize sizeHint() const override { return {maxWidth_, childHeight(maxWidth_)}; }
    QSize minimumSizeHint() const override {
        return {std::min(maxWidth_, child_->minimumSizeHint().width()), childHeight(maxWidth_)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override {
        // The child's size hint changed (new text, another form).
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    int childWidth(int width) const {
        const int cap = std::min(maxWidth_, child_->maximumWidth());
        return std::max(std::min(width, cap), std::min(cap, child_->minimumSizeHint().width()));
    }
    int childHeight(int width) const {
        if (child_->isHidden()) return 0;
        const int hfw = child_->hasHeightForWidth() ? child_->heightForWidth(width) : -1;
        return std::max(hfw >= 0 ? hfw : child_->sizeHint().height(), child_->minimumSizeHint().height());
    }
    void place() {
        const int w = childWidth(width());
        child_->setGeometry((width() - w) / 2, 0, w, childHeight(w));
    }

    QWidget* child_;
    int maxWidth_;
};

// Scrolls the column when the window is too short for it; as tall as the
// column needs at its width otherwise, so the frame centres it.
class LandingScroll : public QScrollArea {
public:
    explicit LandingScroll(QWidget* column) {
        setObjectName(QStringLiteral("landingScroll"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        // Not a stop of its own for Tab; a control reached by Tab is scrolled into view.
        setFocusPolicy(Qt::NoFocus);
        setWidget(column);
        // The background picture shows through.
        viewport()->setAutoFillBackground(false);
        column->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override {
        const QSize hint = widget()->sizeHint();
        const int w = width() > 0 && isVisible() ? std::min(width(), hint.width()) : hint.width();
        const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(w) : hint.height();
        return {hint.width(), h};
    }
    QSize minimumSizeHint() const override { return {widget()->minimumSizeHint().width(), 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // The height it asks for follows its width.
        if (event->oldSize().width() != width()) updateGeometry();
    }
    bool viewportEvent(QEvent* event) override {
        // The column's size hint changed (new content, new text).
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::viewportEvent(event);
    }
};

}  // namespace

LandingPageLayout::LandingPageLayout(AppState& state, QWidget* content, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("landingPageLayout"));
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("landingColumn"));
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(centredLogo(), 0, Qt::AlignHCenter);
    layout->addWidget(Spacing::vertical(10));
    auto* title = new QLabel(QStringLiteral("Become Veiled"));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("landingTitle"));
    title->setFont(kitFont(30, QFont::ExtraBold));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    title->setPalette(pal);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(Spacing::vertical(18));
    layout->addStretch(1);

    scroll_ = new LandingScroll(column_);
    // The footer's room stays free below the scrolled column: it never
    // covers the content.
    auto* above = new QWidget;
    auto* aboveColumn = new QVBoxLayout(above);
    aboveColumn->setContentsMargins(0, 0, 0, kFooterRoom);
    aboveColumn->addWidget(scroll_);
    frame_ = new LayoutCentered(new LandingBackground, above, footerText(),
                                [this] { showChangeLanguageDialog(this); }, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);

    setContent(content);
    const auto updateFooter = [this] { frame_->setFooterText(footerText()); };
    bindState(this, updateFooter, language(), &state_.auth());
}

QString LandingPageLayout::footerText() const {
    const auto& version = state_.auth().currentVersion;
    return t().common.version_version(version ? version->version : QStringLiteral("..."));
}

void LandingPageLayout::setContent(QWidget* content) {
    if (content == content_) return;
    delete slot_;
    slot_ = nullptr;
    content_ = content;
    if (!content_) return;
    slot_ = new CentredColumn(content_, kContentWidth);
    slot_->setObjectName(QStringLiteral("landingContent"));
    auto* layout = static_cast<QVBoxLayout*>(column_->layout());
    // Between the title's gap and the closing stretch.
    layout->insertWidget(layout->count() - 1, slot_);
}

}  // namespace quarnel

#include "moc_landing_page_layout.cpp"
