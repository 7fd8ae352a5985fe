#include "ui/screens/veiled_service/veiled_service_page.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/veiled_service_provider.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/screens/veiled_service/service_card.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quarnel {

namespace {

constexpr int kDeferMs = 10;
constexpr int kCardGap = 12;
// The list's greatest width, cards and their buttons included.
constexpr int kReadableWidth = 760;

QLabel* inkLabel(const QString& text, qreal size, QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setFont(kitFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    label->setPalette(pal);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

VeiledServicePage::VeiledServicePage(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("veiledServicePage"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::surface);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeilServLeft(state_, this));
}

VeilServLeft::VeilServLeft(AppState& state, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)), state_(state) {
    setObjectName(QStringLiteral("veilServLeft"));
    layout_->setContentsMargins(0, 0, 0, 0);

    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, &VeilServLeft::refresh);
    bindState(this, [this] { refresh(); }, &state_.services(), &state_.global());

    QTimer::singleShot(kDeferMs, this, [this] {
        detach(state_.services().fetchData(), "load the service accesses");
    });
}

VeilServLeft::~VeilServLeft() {
    QTimer::singleShot(kDeferMs, QCoreApplication::instance(),
                       [services = QPointer<VeiledServiceProvider>(&state_.services())] {
                           if (services) services->clearReadyState();
                       });
}

VeilServLeft::Shape VeilServLeft::wantedShape() const {
    const auto& provider = state_.services();
    if (provider.isReady) return Shape::list;
    return provider.loadError ? Shape::error : Shape::loading;
}

bool VeilServLeft::shapeChanged() const {
    const auto& provider = state_.services();
    const Shape wanted = wantedShape();
    if (!content_ || wanted != shownShape_) return true;
    if (wanted == Shape::error) return *provider.loadError != shownError_;
    if (wanted == Shape::loading) return false;
    QStringList ids;
    for (const auto& access : provider.accesses) ids << access.id;
    return ids != shownIds_;
}

void VeilServLeft::rebuild() {
    // Focus (a card's button) and the scroll position go over to the new list.
    const ViewPlace place(this);
    switch (wantedShape()) {
    case Shape::list: showList(); break;
    case Shape::error: showError(); break;
    case Shape::loading: showSpinner(); break;
    }
    place.restore();
}

void VeilServLeft::clearContent() {
    cards_.clear();
    shownIds_.clear();
    emptyText_ = nullptr;
    retry_ = nullptr;
    scroll_ = nullptr;
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
}

void VeilServLeft::refresh() {
    if (!content_) {
        rebuild();
        return;
    }
    if (shapeChanged()) {
        // Other rows: on the next turn, never inside a button's own click,
        // and once for a burst of notifications.
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            if (shapeChanged()) rebuild();
            else refresh();
        });
        return;
    }
    // The same rows: tunnels, details and texts follow in place.
    const auto& provider = state_.services();
    if (retry_) retry_->setText(t().common.retry);
    if (!provider.isReady) return;
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        const auto& access = provider.accesses[i];
        cards_[i]->setAccess(access, provider.tunnelStatus(access.id), provider.isBusy(access.id));
    }
    if (emptyText_) emptyText_->setText(t().veiled_services.you_dont_yet_have_any_service_if_you_want_to_access_ser);
}

void VeilServLeft::showSpinner() {
    clearContent();
    shownShape_ = Shape::loading;
    content_ = new QWidget(this);
    auto* box = new QVBoxLayout(content_);
    auto* spinner = new QNLoadingIcon(50, colors::ink, content_);
    spinner->setObjectName(QStringLiteral("listSpinner"));
    box->addWidget(spinner, 0, Qt::AlignCenter);
    layout_->addWidget(content_);
    content_->show();
}

void VeilServLeft::showError() {
    clearContent();
    shownShape_ = Shape::error;
    shownError_ = state_.services().loadError.value_or(QString());
    content_ = new QWidget(this);
    auto* box = new QVBoxLayout(content_);
    box->setContentsMargins(24, 24, 24, 24);
    box->addStretch(1);
    // The message may come from the service: shown literally, long words broken.
    auto* text = new QNMessageLabel(shownError_, content_);
    text->setObjectName(QStringLiteral("loadError"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(kitFont(14));
    box->addWidget(text);
    box->addSpacing(16);
    retry_ = new QNButton(t().common.retry, QNButtonType::primary, content_);
    retry_->setObjectName(QStringLiteral("retryButton"));
    retry_->setAction([this] { detach(state_.services().fetchData(), "load the service accesses"); });
    box->addWidget(retry_, 0, Qt::AlignHCenter);
    box->addStretch(1);
    layout_->addWidget(content_);
    content_->show();
}

void VeilServLeft::showList() {
    clearContent();
    const auto& provider = state_.services();

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("serviceList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards' buttons are the stops; the area scrolls to the focused one.
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_ = scroll_;

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    // No wider than a reader follows with ease: centred in a wide window.
    column->setMaximumWidth(kReadableWidth);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(24, 24, 24, 24);
    box->setSpacing(0);

    // A fixed English title.
    auto* title = inkLabel(QStringLiteral("Veiled Services"), 26, QFont::ExtraBold);
    title->setObjectName(QStringLiteral("title"));
    box->addWidget(title);
    box->addWidget(Spacing::vertical(16));

    for (const auto& access : provider.accesses) {
        auto* card = new ServiceCard(state_, column);
        // Named by the service, so focus and scroll find it again after a rebuild.
        card->setObjectName(QStringLiteral("serviceCard_") + access.id);
        card->setAccess(access, provider.tunnelStatus(access.id), provider.isBusy(access.id));
        box->addWidget(card);
        box->addWidget(Spacing::vertical(kCardGap));
        cards_ << card;
        shownIds_ << access.id;
    }
    if (provider.accesses.isEmpty()) {
        emptyText_ = inkLabel(t().veiled_services.you_dont_yet_have_any_service_if_you_want_to_access_ser, 14,
                              QFont::Normal);
        emptyText_->setObjectName(QStringLiteral("emptyText"));
        box->addWidget(emptyText_);
    }
    box->addStretch(1);

    scroll_->setWidget(column);
    scroll_->viewport()->setAutoFillBackground(false);
    layout_->addWidget(scroll_);
    scroll_->show();
    shownShape_ = Shape::list;
}

}  // namespace quarnel
