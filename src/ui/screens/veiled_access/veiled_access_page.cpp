#include "ui/screens/veiled_access/veiled_access_page.h"

#include "state/app_state.h"

#include "errors/quarnel_api_exception.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/detach.h"
#include "state/veiled_access_provider.h"
#include "ui/components/layout_2_columns.h"
#include "ui/components/qn_button.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/screens/veiled_access/veil_access_left.h"
#include "ui/screens/veiled_access/veil_access_map.h"
#include "ui/screens/veiled_access/veiled_access_texts.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>

namespace quarnel {

using namespace std::chrono_literals;

namespace {

// Load and clean-up wait for the screen switch to settle.
constexpr auto kDeferral = 10ms;
// The map button's distance from the panel's corner, and the gap above it
// that the panel keeps free.
constexpr int kMapButtonMargin = 16;
constexpr int kMapButtonGap = 8;

// Holds the control panel with the map button floating at its bottom-right corner.
class LeftArea : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize();
    }
};

QCoro::Task<void> loadInto(VeiledAccessProvider& access, QPointer<VeiledAccessPage> page,
                           std::function<void(QString)> onError) {
    std::optional<QString> error;
    try {
        co_await access.fetchData();
    } catch (const QuarnelAPIException& e) {
        error = e.message();
    } catch (const std::exception& e) {
        logger().e(std::string("Cannot load the node data: ") + e.what());
        error = VeilAccessLeft::unknownErrorText();
    } catch (...) {
        logger().e("Cannot load the node data: unknown failure");
        error = VeilAccessLeft::unknownErrorText();
    }
    if (error && page) onError(*error);
}

// Connect from the loss alert: only while the route is still down, so that a
// press meant to connect never disconnects one that came back meanwhile.
QCoro::Task<void> connectAfterLoss(QPointer<VeiledAccessProvider> access, std::shared_ptr<WidgetViewContext> context) {
    if (!access || access->status() != UserRouteStatus::ROUTE_INACTIVE) co_return;
    const RouteOutcome outcome = co_await access->connectOrDisconnect();
    context->show(outcome);
}

}  // namespace

VeiledAccessPage::VeiledAccessPage(AppState& state, QWidget* parent)
    : QWidget(parent), context_(std::make_shared<WidgetViewContext>(this)), state_(state) {
    setObjectName(QStringLiteral("veiledAccessPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* area = new LeftArea(this);
    area->setObjectName(QStringLiteral("leftArea"));
    area->onResize = [this] { placeMapButton(); };
    leftArea_ = area;
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    left_ = new VeilAccessLeft(state_, context_, area);
    areaLayout->addWidget(left_);

    mapButton_ = new QNButton(QString(), QNButtonType::secondary, area);
    mapButton_->setObjectName(QStringLiteral("mapButton"));
    mapButton_->setButtonHeight(30);
    mapButton_->setBackgroundColor(colors::surface);
    QNTextStyle small;
    small.fontSize = 12;
    mapButton_->setTextStyle(small);
    mapButton_->setAction([this] {
        const QSize size = toggledWindowSize(window()->width());
        window()->resize(size);
    });

    connect(left_, &VeilAccessLeft::rebuilt, this, &VeiledAccessPage::orderTabs);
    connect(left_, &VeilAccessLeft::retryRequested, this, &VeiledAccessPage::load);
    arrange();
    bindState(this, [this] { refresh(); }, language(), &state_.access());
    orderTabs();
    QTimer::singleShot(kDeferral, this, &VeiledAccessPage::load);
}

VeiledAccessPage::~VeiledAccessPage() {
    // The next screen may already be loading: clear after the switch.
    QTimer::singleShot(kDeferral, QCoreApplication::instance(),
                       [access = QPointer<VeiledAccessProvider>(&state_.access())] {
                           if (access) access->clearReadyState();
                       });
}

void VeiledAccessPage::load() {
    // Again after a failure: the spinner until this attempt has ended.
    if (error_) {
        error_.reset();
        left_->clearError();
    }
    QPointer<VeiledAccessPage> self = this;
    auto task = loadInto(state_.access(), self, [self](QString error) {
        if (!self) return;
        self->error_ = error;
        self->left_->setError(error);
    });
    detach(std::move(task), "load node data");
}

bool VeiledAccessPage::showsMapAt(int windowWidth) { return windowWidth > 800; }

QSize VeiledAccessPage::toggledWindowSize(int windowWidth) {
    return showsMapAt(windowWidth) ? QSize(600, 720) : QSize(1200, 720);
}

bool VeiledAccessPage::wantsMap() const { return showsMapAt(window()->width()); }

void VeiledAccessPage::refresh() {
    if (wide_ != wantsMap()) arrange();
    updateMapButton();
    tellRouteLoss();
}

void VeiledAccessPage::tellRouteLoss() {
    VeiledAccessProvider& provider = state_.access();
    const std::optional<QString> text = routeLossText(provider.routeLoss());
    // Not yet shown: said when the screen appears.
    if (!text || !isVisible()) return;
    provider.acknowledgeRouteLoss();
    std::shared_ptr<WidgetViewContext> context = context_;
    QPointer<VeiledAccessProvider> access = &provider;
    showAlertWithAction(this, *text, {t().common.connect, [access, context] {
                                          detach(connectAfterLoss(access, context), "connect after a lost route");
                                      }});
}

void VeiledAccessPage::arrange() {
    const bool wide = wantsMap();
    if (wide_ == wide) return;
    ViewPlace place(this);
    wide_ = wide;
    QWidget* old = columns_;
    if (wide) {
        map_ = new VeilAccessMap(state_);
        // The same panel moves into the left column; nothing in it is rebuilt.
        auto* columns = new Layout2Columns(nullptr, map_, kLeftWidth, this);
        columns->setLeft(leftArea_);
        columns_ = columns;
        layout()->addWidget(columns);
        columns->show();
    } else {
        map_ = nullptr;
        columns_ = nullptr;
        layout()->addWidget(leftArea_);
    }
    leftArea_->show();
    if (old) {
        // Its map may be handling the event that led here.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    updateMapButton();
    orderTabs();
    place.restore();
}

void VeiledAccessPage::updateMapButton() {
    const auto& tr = t().common;
    const bool wide = wide_.value_or(false);
    const QString label = wide ? tr.hide_map : tr.show_map;
    if (mapButton_->text() != label) mapButton_->setText(label);
    // The same icon in both states: it names the map, not the direction.
    if (mapButton_->trailingIcon() != QNIconGlyph::map) mapButton_->setTrailingIcon(QNIconGlyph::map);
    const bool shown = state_.access().canToggleMap;
    mapButton_->setVisible(shown);
    // Room below the panel for the floating button, so that it never covers
    // one of the panel's controls.
    const int room = shown ? mapButton_->sizeHint().height() + kMapButtonMargin + kMapButtonGap : 0;
    if (leftArea_->layout()->contentsMargins().bottom() != room) leftArea_->layout()->setContentsMargins(0, 0, 0, room);
    mapButton_->raise();
    placeMapButton();
}

void VeiledAccessPage::placeMapButton() {
    const QSize size = mapButton_->sizeHint();
    mapButton_->setGeometry(leftArea_->width() - size.width() - kMapButtonMargin,
                            leftArea_->height() - size.height() - kMapButtonMargin,
                            size.width(), size.height());
}

void VeiledAccessPage::orderTabs() {
    // The map button floats over the bottom of the panel: it comes after the
    // panel's controls, also after they were built anew (new widgets join the
    // end of the window's tab chain).
    QWidget* start = window();
    QWidget* last = nullptr;
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && left_->isAncestorOf(w)) last = w;
    if (last) QWidget::setTabOrder(last, mapButton_);
    // The map column is read after the panel.
    if (map_) map_->orderTabsAfter(mapButton_);
}

void VeiledAccessPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void VeiledAccessPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's width is known only once it is shown.
    arrange();
    tellRouteLoss();
}

}  // namespace quarnel

#include "moc_veiled_access_page.cpp"
