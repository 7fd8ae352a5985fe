/*
 * Loads the user's service accesses and shows them as a scrolling list of cards, or a loading or
 * failure view in its place. The page itself only paints the background and holds a VeilServLeft,
 * which does the work. Notifications from the provider, the global state or the language lead to
 * refresh(), which either updates the cards in place or queues one rebuild when the kind of view
 * or the rows differ. LoadPlace holds the current view and gets its list from buildList(), while
 * clearList() drops the pointers to the old one.
 */
#include "ui/screens/veiled_service/veiled_service_page.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/veiled_service_provider.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_button.h"
#include "ui/components/load_place.h"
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

// Delays both the first load and the clearing that follows destruction.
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
    // Without this a plain child widget does not paint its palette's Window colour, and the
    // surface colour set above would not show.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VeilServLeft(state_, this));
}

VeilServLeft::VeilServLeft(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("veilServLeft"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LoadPlace::Parts parts;
    // These functions capture this and use members, so place_ must not call them once the panel is
    // gone.
    parts.content = [this](QWidget* parent) { return buildList(parent); };
    parts.retry = [this] { detach(state_.services().fetchData(), "load the service accesses"); };
    parts.cleared = [this] { clearList(); };
    parts.spinnerName = QStringLiteral("listSpinner");
    place_ = new LoadPlace(this, layout, std::move(parts));

    // One handler serves all three sources and is not told which of them changed, so refresh()
    // works out from the current state what has to be done.
    bindState(this, [this] { refresh(); }, language(), &state_.services(), &state_.global());

    // Passing this as the context object cancels the load if the panel is destroyed before the
    // delay is over.
    QTimer::singleShot(kDeferMs, this, [this] {
        detach(state_.services().fetchData(), "load the service accesses");
    });
}

VeilServLeft::~VeilServLeft() {
    // The application is the context object because a timer bound to this panel would die with it.
    // The lambda captures no this, and the QPointer turns null if the provider is destroyed before
    // the timer fires.
    QTimer::singleShot(kDeferMs, QCoreApplication::instance(),
                       [services = QPointer<VeiledServiceProvider>(&state_.services())] {
                           if (services) services->clearReadyState();
                       });
}

// Tells whether the view on screen is of the wrong kind or lists other rows than the provider
// holds. It changes nothing, so refresh() can ask again after a delay.
bool VeilServLeft::shapeChanged() const {
    const auto& provider = state_.services();
    if (!place_->shows()) return true;
    if (provider.isReady) {
        if (place_->shape() != LoadPlace::Shape::content) return true;
        QStringList ids;
        for (const auto& access : provider.accesses) ids << access.id;
        // The order counts as well as the ids: shown a, b against b, a in the provider means a
        // rebuild, while a new nickname for a does not. refreshInPlace() relies on this when it
        // pairs cards and accesses by index.
        return ids != shownIds_;
    }
    // Readiness was tested first, so an error matters only while there is no ready list; with
    // neither, the loading view is the wanted one.
    if (provider.loadError) return place_->shape() != LoadPlace::Shape::failed;
    return place_->shape() != LoadPlace::Shape::loading;
}

void VeilServLeft::showWanted() {
    const auto& provider = state_.services();
    if (provider.isReady) {
        // Other rows: the list anew. Focus (a card's button) and the scroll
        // position go over to the new list.
        if (place_->shape() == LoadPlace::Shape::content && place_->shows()) place_->rebuild();
        else place_->show(LoadPlace::Shape::content);
    } else if (provider.loadError) {
        place_->show(LoadPlace::Shape::failed, *provider.loadError);
    } else {
        place_->show(LoadPlace::Shape::loading);
    }
}

// Forgets the list's widgets without deleting them. buildList() appends to cards_ and shownIds_,
// so skipping this step would leave old cards at the front and break the pairing by index.
void VeilServLeft::clearList() {
    cards_.clear();
    shownIds_.clear();
    emptyText_ = nullptr;
    scroll_ = nullptr;
}

void VeilServLeft::refresh() {
    // With nothing on screen there is no button whose click could be under way, so the first view
    // is put up at once.
    if (!place_->shows()) {
        showWanted();
        return;
    }
    if (shapeChanged()) {
        // Other rows: on the next turn, never inside a button's own click,
        // and once for a burst of notifications.
        if (rebuildQueued_) return;
        // Marks the one rebuild that is waiting: three notifications in the same turn start one
        // timer, and the second and third return above.
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Reset before the work, so that a notification arriving during it can queue another
            // rebuild. The shape is then tested again, since the state may have returned to what
            // is shown.
            rebuildQueued_ = false;
            if (shapeChanged()) showWanted();
            refreshInPlace();
        });
        return;
    }
    // A failure again after Retry (the same or another): its attempt has ended.
    if (const auto& error = state_.services().loadError) place_->show(LoadPlace::Shape::failed, *error);
    refreshInPlace();
}

void VeilServLeft::refreshInPlace() {
    // The same rows: tunnels, details and texts follow in place.
    const auto& provider = state_.services();
    // Past this test the ids match in number and order, so index i is in range for the provider
    // and means the same service in both lists. Otherwise the call does nothing and leaves the
    // change to a rebuild.
    if (!provider.isReady || shapeChanged()) return;
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        const auto& access = provider.accesses[i];
        cards_[i]->setAccess(access, provider.tunnelStatus(access.id), provider.isBusy(access.id));
    }
    if (emptyText_) emptyText_->setText(t().veiled_services.you_dont_yet_have_any_service_if_you_want_to_access_ser);
}

// Creates the list from the provider's present accesses and records its cards and ids in the same
// order. It expects the records of an earlier list to have been cleared.
QWidget* VeilServLeft::buildList(QWidget* parent) {
    const auto& provider = state_.services();

    scroll_ = new QScrollArea(parent);
    scroll_->setObjectName(QStringLiteral("serviceList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards' buttons are the stops; the area scrolls to the focused one.
    scroll_->setFocusPolicy(Qt::NoFocus);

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
        // Filled at once, so a new card does not wait for the next notification to show its
        // service.
        card->setAccess(access, provider.tunnelStatus(access.id), provider.isBusy(access.id));
        box->addWidget(card);
        box->addWidget(Spacing::vertical(kCardGap));
        cards_ << card;
        shownIds_ << access.id;
    }
    // emptyText_ is set only for a list without rows, which is why refreshInPlace() tests it
    // before renewing its text.
    if (provider.accesses.isEmpty()) {
        emptyText_ = inkLabel(t().veiled_services.you_dont_yet_have_any_service_if_you_want_to_access_ser, 14,
                              QFont::Normal);
        emptyText_->setObjectName(QStringLiteral("emptyText"));
        box->addWidget(emptyText_);
    }
    // The stretch takes up spare height, which keeps a short list at the top instead of spreading
    // its rows.
    box->addStretch(1);

    // The scroll area takes ownership of the column here. The layout has to be installed before
    // this call, or the column would not become visible.
    scroll_->setWidget(column);
    scroll_->viewport()->setAutoFillBackground(false);
    return scroll_;
}

}  // namespace quarnel

#include "moc_veiled_service_page.cpp"
