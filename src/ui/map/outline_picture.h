#pragma once

#include "ui/map/country_border.h"
#include "ui/map/smap_world.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>

namespace quarnel {

// A drawn part of the outline: `area` in nominal map units, drawn at `scale`
// device pixels per unit. While the map is still, the picture can be packed
// into runs of equal pixels (pixel_runs.h) and unpacked when next drawn.
struct OutlinePicture {
    QImage image;
    QRgb sea = 0;  // the sea it was drawn on: tells a picture of another scheme
    QRectF area;
    double scale = 0.0;
    QByteArray runs;  // the packed picture, while `image` is null
    QSize packedSize;

    bool isNull() const { return image.isNull() && runs.isEmpty(); }
    bool isPacked() const { return !runs.isEmpty(); }
    void pack();
    void unpack();
};

// The colours an outline is drawn in.
struct OutlineColors {
    QColor sea;
    QColor land;
    QColor border;
};

// The outline's regions as paths at the nominal size, built once and only read
// afterwards, so that a worker thread can draw them while the window goes on.
class OutlinePaths {
public:
    OutlinePaths(const SimpleMapData& data, QColor sea, QColor land, CountryBorder border);

    // The world outline in the map's colours, built on first use. Only the
    // paths are kept, not the outline's texts.
    static const OutlinePaths& world();

    const MapAttributes& attributes() const { return attributes_; }

    // Draws `area` (nominal units, clipped to the map) at `scale`: land and
    // borders on the sea, opaque, three bytes a pixel. Thread-safe.
    OutlinePicture render(const QRectF& area, double scale) const;
    // The same in other colours (taken by value: the caller reads the scheme's).
    OutlinePicture render(const QRectF& area, double scale, const OutlineColors& colors) const;

    QSizeF size() const { return size_; }

private:
    // Kept as points only: a drawn path keeps a second copy of itself for
    // the paint engine for as long as it lives, which doubled the outline's
    // memory. Each drawing builds its paths and lets them go.
    struct Region {
        QList<QPolygonF> subpaths;  // each from its first point on, in line segments
        QRectF bounds;              // with the border's width
    };

    QList<Region> regions_;
    MapAttributes attributes_;
    QSizeF size_;
    QColor sea_;
    QColor land_;
    CountryBorder border_;
};

}  // namespace quarnel
