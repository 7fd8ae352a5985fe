/*
 * Turns each region's text instructions into a path scaled to the canvas, then fills and outlines
 * it through a canvas that ties the shape to a tap action. Paths are built anew at each paint, and
 * regionPath() needs no painter, so OutlinePaths reads its geometry through it too.
 */
#include "ui/map/map_painter.h"

#include "ui/map/canvas/touch_canvas_util.h"
#include "ui/map/canvas/touchy_canvas.h"

#include <QPainter>

#include <atomic>

namespace quarnel {

namespace {
std::atomic<int> paintings{0};
}  // namespace

// Only a reference to `data` is kept, so it must outlive the painter.
SimpleMapPainter::SimpleMapPainter(const SimpleMapData& data, CountryBorder border, QColor land,
                                   RegionTapAction onRegionTap)
    : data_(data), border_(border), land_(land), onRegionTap_(std::move(onRegionTap)) {}

int SimpleMapPainter::paintCount() { return paintings.load(); }

QPainterPath SimpleMapPainter::regionPath(const SimpleMapInstruction& region, const QSizeF& size) {
    QPainterPath path;
    for (const QString& instruction : region.instructions) {
        if (instruction.isEmpty()) continue;
        const QChar kind = instruction.front();
        if (kind == QLatin1Char('c')) {
            path.closeSubpath();
            continue;
        }
        if (kind != QLatin1Char('m') && kind != QLatin1Char('l')) continue;
        // Coordinates scale with the canvas: on 800 by 400, "l0.5,0.25" draws a line to (400,
        // 100).
        const QStringView coordinates = QStringView(instruction).mid(1);
        const qsizetype comma = coordinates.indexOf(QLatin1Char(','));
        bool okX = false, okY = false;
        const double x = coordinates.left(comma).toDouble(&okX);
        const double y = coordinates.mid(comma + 1).toDouble(&okY);
        // Without a comma, left(-1) and mid(0) both give the whole text, so a lone number would
        // pass as x and y alike.
        if (comma < 0 || !okX || !okY) continue;  // a malformed point adds nothing
        const QPointF point(x * size.width(), y * size.height());
        if (kind == QLatin1Char('m'))
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

void SimpleMapPainter::paint(const QObject* place, QPainter* painter, const QSizeF& size) const {
    ++paintings;
    TouchyCanvas canvas(place, painter);
    painter->setRenderHint(QPainter::Antialiasing);
    const Shape::Paint fill{Qt::NoPen, QBrush(land_)};
    QPen pen(border_.color, border_.width);
    pen.setJoinStyle(Qt::RoundJoin);
    const Shape::Paint stroke{pen, Qt::NoBrush};
    for (const SimpleMapInstruction& region : data_.regions) {
        const QPainterPath path = regionPath(region, size);
        GestureAction action;
        if (onRegionTap_) {
            // Copies of the handler, id and name keep the action valid after the painter is gone.
            action = [tap = onRegionTap_, id = region.id, name = region.name](const TapUpDetails& d) {
                tap(id, name, d);
            };
        }
        canvas.drawPath(path, fill, TouchCanvasUtil::getGestureCallbackMap(action));
        // Stroked before the next region is filled, so a later neighbour may cover part of this
        // border.
        canvas.drawPath(path, stroke, TouchCanvasUtil::getGestureCallbackMap(action));
    }
}

}  // namespace quarnel
