#pragma once

#include "errors/json_reader.h"

#include <optional>

namespace quarnel {

// The user's choice for one route position: a country, a node address, or
// neither (the service chooses).
struct QuarnelNodeConstraint {
    std::optional<QString> country;
    std::optional<QString> ip;

    // {"country":…,"ip":…}, none written as null.
    Json toJson() const;
    bool operator==(const QuarnelNodeConstraint&) const = default;
};

// The five positions of a privacy route.
struct QuarnelRouteConstraint {
    QuarnelNodeConstraint pu1;
    QuarnelNodeConstraint pu2;
    QuarnelNodeConstraint ps1;
    QuarnelNodeConstraint ps2;
    QuarnelNodeConstraint pr;

    // "pu1", "pu2", "ps1", "ps2", "pr", all five always present.
    Json toJson() const;
    // True when an address is pinned in more than one position; countries
    // play no part.
    bool hasDuplicatedNodes() const;
    bool operator==(const QuarnelRouteConstraint&) const = default;
};

}  // namespace quarnel
