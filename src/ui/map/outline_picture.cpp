#include "ui/map/outline_picture.h"

#include "runtime/heap_release.h"
#include "ui/components/qn_palette.h"
#include "ui/map/map_painter.h"
#include "ui/map/pixel_runs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>

namespace quarnel {

OutlinePaths::OutlinePaths(const SimpleMapData& data, QColor sea, QColor land, CountryBorder border)
    : attributes_(data.attributes),
      size_(data.attributes.mapWidth, data.attributes.mapHeight),
      sea_(sea),
      land_(land),
      border_(border) {
    regions_.reserve(data.regions.size());
    const double margin = border.width;
    for (const SimpleMapInstruction& instructions : data.regions) {
        const QPainterPath path = SimpleMapPainter::regionPath(instructions, size_);
        Region region{{}, path.controlPointRect().adjusted(-margin, -margin, margin, margin)};
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo() || region.subpaths.isEmpty()) region.subpaths.append(QPolygonF());
            region.subpaths.last().append(QPointF(e.x, e.y));
        }
        for (QPolygonF& subpath : region.subpaths) subpath.squeeze();
        regions_.append(std::move(region));
    }
    regions_.squeeze();
}

namespace {

// Larger pictures are not drawn (QImage holds at most 2 GiB).
constexpr double kMaxPictureBytes = 1 << 30;

// The same elements as the path the region was read into, so it draws the same.
QPainterPath pathOf(const QList<QPolygonF>& subpaths) {
    QPainterPath path;
    for (const QPolygonF& subpath : subpaths) {
        path.moveTo(subpath.first());
        for (qsizetype i = 1; i < subpath.size(); ++i) path.lineTo(subpath[i]);
    }
    return path;
}

}  // namespace

const OutlinePaths& OutlinePaths::world() {
    static const OutlinePaths paths = [] {
        // Its own colours are the light scheme's; the map hands the current ones to render().
        OutlinePaths built(SimpleMapData::fromJson(SMapWorld::instructionsMercatorJSON()),
                           paletteColor(QNColorRole::mapSea, QNScheme::light),
                           paletteColor(QNColorRole::mapLand, QNScheme::light), CountryBorder{});
        returnFreeHeapPages();  // the decoded texts were many small blocks
        return built;
    }();
    return paths;
}

void OutlinePicture::pack() {
    if (image.isNull()) return;
    packedSize = image.size();
    runs = packRuns(image);
    image = QImage();
}

void OutlinePicture::unpack() {
    if (runs.isEmpty()) return;
    image = unpackRuns(runs, packedSize);
    runs.clear();
}

OutlinePicture OutlinePaths::render(const QRectF& wanted, double scale) const {
    return render(wanted, scale, OutlineColors{sea_, land_, border_.color});
}

OutlinePicture OutlinePaths::render(const QRectF& wanted, double scale, const OutlineColors& colors) const {
    const QRectF area = wanted & QRectF(QPointF(0, 0), size_);
    if (area.isEmpty() || !(scale > 0)) return {};
    const double width = std::ceil(area.width() * scale), height = std::ceil(area.height() * scale);
    // Rows of whole 32-bit words, as QImage wants them.
    const double rowBytes = std::ceil(width * 3 / 4) * 4;
    if (rowBytes * height > kMaxPictureBytes) return {};
    const auto bytesPerLine = qsizetype(rowBytes);
    auto* pixels = static_cast<uchar*>(std::malloc(size_t(bytesPerLine) * size_t(height)));
    if (!pixels) return {};
    {
        // A picture painted on keeps its paint engine, with the rasterizer's
        // buffers, for as long as it lives; this one is dropped once drawn and
        // the pixels are handed on to a picture that was never painted on.
        QImage canvas(pixels, int(width), int(height), bytesPerLine, QImage::Format_RGB888);
        canvas.fill(colors.sea);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        QPen pen(colors.border, border_.width);
        pen.setJoinStyle(Qt::RoundJoin);
        // Fill, then stroke, region by region, in the outline's order (as the
        // outline view draws it, so both pictures look the same).
        for (const Region& region : regions_) {
            if (!region.bounds.intersects(area)) continue;
            const QPainterPath path = pathOf(region.subpaths);
            p.setPen(Qt::NoPen);
            p.setBrush(colors.land);
            p.drawPath(path);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
    }
    QImage image(pixels, int(width), int(height), bytesPerLine, QImage::Format_RGB888, [](void* data) { std::free(data); }, pixels);
    // The rasterizer's scratch blocks would otherwise stay with the drawing
    // thread's heap after every zoom.
    returnFreeHeapPages();
    return {std::move(image), colors.sea.rgba(), area, scale, {}, {}};
}

}  // namespace quarnel
