#pragma once

#include "records/quarnel_node.h"

#include <QList>

namespace quarnel {

// The candidate nodes by kind, each list in the order the service sent it.
struct QuarnelNodePool {
    QList<QuarnelNode> puNodes;
    QList<QuarnelNode> masterNodes;
    QList<QuarnelNode> farNodes;

    // `lists` holds the pu, master and farnode lists in that order.
    // Throws std::invalid_argument when it does not hold exactly three.
    static QuarnelNodePool getPoolFromRPC(const QList<QList<QuarnelNode>>& lists);
};

}  // namespace quarnel
