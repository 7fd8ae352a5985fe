#include "ui/screens/veiled_access/veil_access_map.h"

#include "state/app_state.h"

#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"
#include "ui/map/map_transform_controller.h"
#include "ui/map/qn_map.h"
#include "ui/screens/veiled_access/map_card_texts.h"
#include "ui/screens/veiled_access/map_node_card.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quarnel {

namespace {

// Between the card and its marker, and between the card and the map's edges.
constexpr int kCardGap = 8;

MapCardTexts cardTexts(const AppState& state, const QVariantList& identifiers) {
    const auto& provider = state.access();
    return mapCardTexts(nodesWithIds(provider.nodes, identifiers), provider.routeConstraint,
                        state.global().getPrivacyRoute());
}

}  // namespace

VeilAccessMap::VeilAccessMap(AppState& state, QWidget* parent)
    : QWidget(parent),
      map_(new QNMap(
          mapNodes(state.access()),
          [](const QVariant& identifier) { logger().d(QStringLiteral("Map point: ") + identifier.toString()); },
          [](const QVariantList& identifiers) {
              QStringList ids;
              for (const QVariant& id : identifiers) ids << id.toString();
              logger().d(QStringLiteral("Map group: [") + ids.join(QStringLiteral(", ")) + u']');
          },
          this)),
      card_(new MapNodeCard(this)),
      state_(state) {
    setObjectName(QStringLiteral("veilAccessMap"));
    map_->setObjectName(QStringLiteral("nodeMap"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map_);
    card_->hide();

    map_->setMarkerDescriber([this](const QVariantList& ids) {
        const MapCardTexts texts = cardTexts(state_, ids);
        QStringList parts{texts.heading};
        for (const MapCardLine& line : texts.lines) parts << line.text;
        return parts.join(QStringLiteral(", "));
    });
    connect(map_, &QNMap::markerActivated, this, &VeilAccessMap::showCard);
    // The card belongs to the marker where it was: a pan or zoom moves the
    // marker away (and may merge or split its group).
    connect(map_->transformController(), &MapTransformController::changed, this, &VeilAccessMap::closeCard);
    connect(card_, &MapNodeCard::closeRequested, this, [this] {
        closeCard();
        map_->setFocus(Qt::OtherFocusReason);
    });
    map_->installEventFilter(this);
    // Roles change with route events; the view keeps its pan and zoom.
    bindState(this, [this] { refresh(); }, language(), &state_.access(), &state_.global());
}

VeilAccessMap::~VeilAccessMap() { watchClicks(false); }

MapNodeCard* VeilAccessMap::card() const { return card_->isVisible() ? card_ : nullptr; }

QList<MapNode> VeilAccessMap::mapNodes(const VeiledAccessProvider& provider) {
    QList<MapNode> points;
    points.reserve(provider.nodes.size());
    for (const QuarnelNode& node : provider.nodes) {
        const auto role = provider.getNodeRole(node);
        points << MapNode{node.lat, node.lng, role ? nodeRoleLabel(*role) : QString(), node.id};
    }
    return points;
}

void VeilAccessMap::orderTabsAfter(QWidget* before) {
    QWidget::setTabOrder(before, map_);
    QWidget::setTabOrder(map_, card_);
}

void VeilAccessMap::refresh() {
    const auto& tr = t().veiled_access.node_map;
    map_->setMapName(tr.map_of_the_nodes);
    setAccessibleDescriptionQuietly(map_, tr.keyboard_help);
    map_->setNodes(mapNodes(state_.access()));
    if (card_->isHidden()) return;
    // An open card follows roles, status and language; nodes that are gone leave it.
    const QVariantList ids = card_->identifiers();
    const MapCardTexts texts = cardTexts(state_, ids);
    const MapPointDisplay* marker = map_->markerLayer()->markerOf(ids.constFirst());
    if (texts.lines.isEmpty() || !marker || marker->identifiers() != ids) return closeCard();
    card_->setContent(ids, texts);
    // A new role label may have widened the marker.
    cardMarker_ = marker->paintedRect();
    placeCard();
}

void VeilAccessMap::showCard(const QVariantList& identifiers, const QRectF& marker, bool byKeyboard) {
    const MapCardTexts texts = cardTexts(state_, identifiers);
    if (texts.lines.isEmpty()) return;
    cardMarker_ = marker;
    card_->setContent(identifiers, texts);
    placeCard();
    card_->show();
    card_->raise();
    watchClicks(true);
    // From the keyboard, the card takes the focus so that its list can be read
    // and scrolled; Escape brings it back to the map.
    if (byKeyboard) card_->setFocus(Qt::OtherFocusReason);
}

void VeilAccessMap::placeCard() {
    const QRect area = map_->geometry().adjusted(kCardGap, kCardGap, -kCardGap, -kCardGap);
    if (area.isEmpty()) return;
    card_->limitHeight(area.height());
    const QSize size(std::min(card_->sizeHint().width(), area.width()), std::min(card_->sizeHint().height(), area.height()));
    const QRectF marker = cardMarker_.translated(map_->pos());
    // Right of the marker and its label, else left of them; level with them;
    // always inside the map.
    int x = int(marker.right()) + kCardGap;
    if (x + size.width() > area.right() + 1) x = int(marker.left()) - kCardGap - size.width();
    x = std::clamp(x, area.left(), area.right() + 1 - size.width());
    int y = int(marker.center().y()) - size.height() / 2;
    y = std::clamp(y, area.top(), area.bottom() + 1 - size.height());
    card_->setGeometry(x, y, size.width(), size.height());
}

void VeilAccessMap::closeCard() {
    watchClicks(false);
    if (card_->isHidden()) return;
    const bool hadFocus = card_->isAncestorOf(QApplication::focusWidget());
    card_->hide();
    if (hadFocus) map_->setFocus(Qt::OtherFocusReason);
}

void VeilAccessMap::watchClicks(bool on) {
    if (watchingClicks_ == on) return;
    watchingClicks_ = on;
    if (on) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

bool VeilAccessMap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == map_ && event->type() == QEvent::KeyPress && card_->isVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeCard();
        return true;
    }
    // Any press outside the card closes it; the press itself goes on, so a
    // press on another marker opens that one's card on release.
    if (watchingClicks_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != card_ && !card_->isAncestorOf(widget)) closeCard();
    }
    return QWidget::eventFilter(watched, event);
}

void VeilAccessMap::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    closeCard();
}

}  // namespace quarnel

#include "moc_veil_access_map.cpp"
