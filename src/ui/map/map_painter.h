#pragma once

#include "ui/map/canvas/gesture.h"
#include "ui/map/country_border.h"
#include "ui/map/smap_world.h"

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

#include <functional>

class QObject;
class QPainter;

namespace quarnel {

// Receives the region's identifier ("u"), its name ("n") and the tap.
using RegionTapAction =
    std::function<void(const QString& id, const QString& name, const TapUpDetails& details)>;

// Draws the outline's regions and registers each region's path as a tappable shape
// (fill and border share one action, so a tap runs it once).
class SimpleMapPainter {
public:
    SimpleMapPainter(const SimpleMapData& data, CountryBorder border, QColor land,
                     RegionTapAction onRegionTap);

    // Paints onto a canvas of `size` (the painter already maps it onto the device).
    // The shapes answer the taps of the touch detector at or above `place`.
    void paint(const QObject* place, QPainter* painter, const QSizeF& size) const;

    // The outline never changes, so a new painter never asks for a repaint.
    bool shouldRepaint(const SimpleMapPainter&) const { return false; }

    // The path of one region on a canvas of `size`.
    static QPainterPath regionPath(const SimpleMapInstruction& region, const QSizeF& size);

    // How many outline paintings this process made (all painters).
    static int paintCount();

private:
    const SimpleMapData& data_;
    CountryBorder border_;
    QColor land_;
    RegionTapAction onRegionTap_;
};

}  // namespace quarnel
