/*
 * Assigns three node lists to their kinds by position; the braces fill members in declaration
 * order, so the two must match.
 */
#include "records/quarnel_node_pool.h"

#include <stdexcept>

namespace quarnel {

QuarnelNodePool QuarnelNodePool::getPoolFromRPC(const QList<QList<QuarnelNode>>& lists) {
    if (lists.size() != 3) throw std::invalid_argument("getPoolFromRPC needs three node lists");
    return QuarnelNodePool{lists[0], lists[1], lists[2]};
}

}  // namespace quarnel
