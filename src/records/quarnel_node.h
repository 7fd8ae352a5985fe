#pragma once

#include "errors/json_reader.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace quarnel {

// Kind of node asked for in get_nodes_list; the value names are the wire values.
enum class QuarnelNodeCompat { farnode, master, pu };

const char* toWire(QuarnelNodeCompat compat);
std::optional<QuarnelNodeCompat> quarnelNodeCompatFromWire(std::string_view wire);

// One node of the network. Equality and hash use the address alone, so a set
// holds one node per address.
class QuarnelNode {
public:
    QString id;
    bool masterCompatible = false;
    bool active = false;
    QString country = QStringLiteral("unknown");
    QString address;
    double lat = 0;
    double lng = 0;
    Json rawData = Json::object();

    // Strict: "_id", "masterCompatible", "status"."active", "location"."country",
    // "address", "location"."lat"/"lng" (floating-point form only).
    static QuarnelNode fromJson(const Json& obj);
    // All defaults; used with `address` set as a placeholder for an unlisted address.
    static QuarnelNode emptyNode() { return QuarnelNode{}; }

    // The object as received.
    Json toJson() const { return rawData; }
    QString toString() const;

    bool operator==(const QuarnelNode& other) const { return address == other.address; }
};

inline size_t qHash(const QuarnelNode& node, size_t salt = 0) {
    return qHash(node.address, salt);
}

}  // namespace quarnel

template <>
struct std::hash<quarnel::QuarnelNode> {
    size_t operator()(const quarnel::QuarnelNode& node) const { return qHash(node.address); }
};
