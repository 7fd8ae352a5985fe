#include "ui/screens/veiled_access/veiled_access_page.h"

#include "errors/quarnel_api_exception.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/detach.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"
#include "ui/components/layout_2_columns.h"
#include "ui/components/qn_button.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/screens/veiled_access/veil_access_left.h"
#include "ui/screens/veiled_access/veil_access_map.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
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

// Removes a view that may be the sender of the event being handled.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QCoro::Task<void> loadInto(QPointer<VeiledAccessPage> page, std::function<void(QString)> onError) {
    std::optional<QString> error;
    try {
        co_await VeiledAccessProvider::instance().fetchData();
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

}  // namespace

VeiledAccessPage::VeiledAccessPage(QWidget* parent)
    : QWidget(parent), context_(std::make_shared<WidgetViewContext>(this)) {
    setObjectName(QStringLiteral("veiledAccessPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    connect(&VeiledAccessProvider::instance(), &VeiledAccessProvider::changed, this, &VeiledAccessPage::refresh);
    connect(&GlobalProvider::instance(), &GlobalProvider::changed, this, &VeiledAccessPage::refresh);
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, &VeiledAccessPage::rebuild);

    rebuild();
    QTimer::singleShot(kDeferral, this, &VeiledAccessPage::load);
}

VeiledAccessPage::~VeiledAccessPage() {
    // The next screen may already be loading: clear after the switch.
    QTimer::singleShot(kDeferral, QCoreApplication::instance(),
                       [] { VeiledAccessProvider::instance().clearReadyState(); });
}

void VeiledAccessPage::load() {
    QPointer<VeiledAccessPage> self = this;
    auto task = loadInto(self, [self](QString error) {
        if (!self) return;
        self->error_ = std::move(error);
        self->refresh();
    });
    detach(std::move(task), "load node data");
}

bool VeiledAccessPage::wantsMap() const {
    return VeiledAccessProvider::instance().screenBigEnoughForMap(context_.get());
}

void VeiledAccessPage::rebuild() {
    wide_ = wantsMap();
    auto* area = new LeftArea;
    area->setObjectName(QStringLiteral("leftArea"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    auto* mapButton = new QNButton(QString(), QNButtonType::secondary, area);
    mapButton->setObjectName(QStringLiteral("mapButton"));
    mapButton->setButtonHeight(30);
    mapButton->setBackgroundColor(colors::white);
    std::shared_ptr<WidgetViewContext> context = context_;
    mapButton->setAction([context] { VeiledAccessProvider::instance().toggleMap(context.get()); });
    area->onResize = [this] { placeMapButton(); };

    QWidget* body = area;
    VeilAccessMap* map = nullptr;
    if (wide_) {
        map = new VeilAccessMap;
        body = new Layout2Columns(area, map, kLeftWidth);
    }
    QWidget* old = body_;
    body_ = body;
    leftArea_ = area;
    map_ = map;
    mapButton_ = mapButton;
    left_ = nullptr;
    retire(old);
    layout()->addWidget(body_);
    body_->show();
    setLeftPanel();
    updateMapButton();
}

void VeiledAccessPage::refresh() {
    if (!body_ || wantsMap() != wide_) {
        rebuild();
        return;
    }
    setLeftPanel();
    updateMapButton();
    if (map_) map_->refresh();
}

void VeiledAccessPage::setLeftPanel() {
    // Keep the reader's place in the column across rebuilds.
    int scrolled = 0;
    if (left_ && left_->scrollArea()) scrolled = left_->scrollArea()->verticalScrollBar()->value();
    retire(left_);
    left_ = new VeilAccessLeft(error_, context_, leftArea_);
    leftArea_->layout()->addWidget(left_);
    // Shown now rather than on the next turn of the event loop.
    left_->show();
    if (left_->scrollArea() && scrolled > 0) {
        QPointer<QScrollArea> scroll = left_->scrollArea();
        QTimer::singleShot(0, scroll.data(), [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    if (mapButton_) mapButton_->raise();
}

void VeiledAccessPage::updateMapButton() {
    if (!mapButton_) return;
    const auto& tr = t().common;
    mapButton_->setText(wide_ ? tr.hide_map : tr.show_map);
    mapButton_->setTrailingIcon(wide_ ? std::nullopt : std::optional(QNIconGlyph::map));
    QNTextStyle small;
    small.fontSize = 12;
    mapButton_->setTextStyle(small);
    mapButton_->setVisible(VeiledAccessProvider::instance().canToggleMap);
    mapButton_->raise();
    placeMapButton();
}

void VeiledAccessPage::placeMapButton() {
    if (!mapButton_ || !leftArea_) return;
    mapButton_->adjustSize();
    const QSize size = mapButton_->sizeHint();
    mapButton_->setGeometry(leftArea_->width() - size.width() - 16, leftArea_->height() - size.height() - 16,
                            size.width(), size.height());
}

void VeiledAccessPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (wantsMap() != wide_) rebuild();
}

void VeiledAccessPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's width is known only once it is shown.
    if (wantsMap() != wide_) rebuild();
}

}  // namespace quarnel
