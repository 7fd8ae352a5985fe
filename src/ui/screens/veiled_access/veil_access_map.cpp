#include "ui/screens/veiled_access/veil_access_map.h"

#include "runtime/logger.h"
#include "state/global_provider.h"
#include "state/veiled_access_provider.h"
#include "ui/components/state_binding.h"
#include "ui/map/qn_map.h"

#include <QVBoxLayout>

namespace quarnel {

VeilAccessMap::VeilAccessMap(QWidget* parent)
    : QWidget(parent),
      map_(new QNMap(
          mapNodes(VeiledAccessProvider::instance()),
          [](const QVariant& identifier) { logger().d(QStringLiteral("Map point: ") + identifier.toString()); },
          [](const QVariantList& identifiers) {
              QStringList ids;
              for (const QVariant& id : identifiers) ids << id.toString();
              logger().d(QStringLiteral("Map group: [") + ids.join(QStringLiteral(", ")) + u']');
          },
          this)) {
    setObjectName(QStringLiteral("veilAccessMap"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map_);
    // Roles change with route events; the view keeps its pan and zoom.
    bindState(this, [this] { refresh(); }, &VeiledAccessProvider::instance(), &GlobalProvider::instance());
}

QList<MapNode> VeilAccessMap::mapNodes(const VeiledAccessProvider& provider) {
    QList<MapNode> points;
    points.reserve(provider.nodes.size());
    for (const QuarnelNode& node : provider.nodes) {
        const auto role = provider.getNodeRole(node);
        points << MapNode{node.lat, node.lng, role ? nodeRoleLabel(*role) : QString(), node.id};
    }
    return points;
}

void VeilAccessMap::refresh() { map_->setNodes(mapNodes(VeiledAccessProvider::instance())); }

}  // namespace quarnel
