#pragma once

#include "ui/map/map_attributes.h"
#include "ui/map/simple_map_instruction.h"

#include <QList>

namespace quarnel {

// A decoded outline: its frame and its regions in drawing order.
struct SimpleMapData {
    MapAttributes attributes;
    QList<SimpleMapInstruction> regions;

    // Reads the outline's JSON text. Throws std::invalid_argument on a malformed text.
    static SimpleMapData fromJson(const QByteArray& json);
};

// The world outline compiled into the application.
struct SMapWorld {
    // The outline's JSON text.
    static QByteArray instructionsMercatorJSON();
    // The outline, decoded once per process.
    static const SimpleMapData& decoded();
};

}  // namespace quarnel
