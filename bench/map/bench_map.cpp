// Map marker benchmarks: grouping (plain walk vs grid index), marker layer rebuild,
// and outline repaints during a pan. Prints `name: value` lines.
#include "ui/map/map_marker.h"
#include "ui/map/map_transform_controller.h"
#include "ui/map/outline_picture.h"
#include "ui/map/qn_map.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quarnel;

namespace {

QList<MapNode> makeNodes(int count, quint32 salt) {
    // Most nodes near a few dozen hubs, the rest anywhere on the map.
    QRandomGenerator random(salt);
    QList<QPointF> hubs;
    for (int i = 0; i < 40; ++i)
        hubs.append({random.generateDouble() * 120 - 50, random.generateDouble() * 340 - 165});
    QList<MapNode> nodes;
    for (int i = 0; i < count; ++i) {
        double lat, lon;
        if (i % 4 == 0) {
            lat = random.generateDouble() * 130 - 55;
            lon = random.generateDouble() * 350 - 169;
        } else {
            const QPointF hub = hubs[int(random.bounded(hubs.size()))];
            lat = hub.x() + (random.generateDouble() - 0.5) * 8;
            lon = hub.y() + (random.generateDouble() - 0.5) * 8;
        }
        nodes.append({lat, lon, QString(), i});
    }
    return nodes;
}

// Median of `runs` timings of `work`, in milliseconds.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QTransform initialTransform(double scale = 4) {
    QTransform t;
    t.scale(scale, scale);
    t.translate(-420, -225);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const MapAttributes attributes;
    int failures = 0;

    // Grouping of 5,000 points, at the initial scale and zoomed out.
    for (double scale : {4.0, 1.0}) {
        const QList<MapNode> nodes = makeNodes(5000, 11);
        std::vector<QPointF> points;
        const QTransform t = initialTransform(scale);
        for (const MapNode& n : nodes)
            points.push_back(t.map(attributes.latLongToPixels({n.latitude, n.longitude}, 1009, 651)));
        std::vector<std::vector<int>> plain, indexed;
        const double plainMs = medianMs(3, [&] { plain = groupIndicesPlain(points, 17.0); });
        const double indexedMs = medianMs(15, [&] { indexed = groupIndicesIndexed(points, 17.0); });
        const bool same = plain == indexed;
        failures += same ? 0 : 1;
        const int tag = int(scale);
        std::printf("grouping_5000_scale%d_clusters: %zu\n", tag, plain.size());
        std::printf("grouping_5000_scale%d_identical: %s\n", tag, same ? "yes" : "NO");
        std::printf("grouping_5000_scale%d_plain_ms: %.3f\n", tag, plainMs);
        std::printf("grouping_5000_scale%d_grid_ms: %.3f\n", tag, indexedMs);
        std::printf("grouping_5000_scale%d_speedup: %.1f\n", tag, plainMs / indexedMs);
    }

    // Rebuilding the marker layer for one transform change, 2,000 nodes, some
    // with role labels, at the initial scale and zoomed out.
    for (double scale : {4.0, 1.0}) {
        MapTransformController transform;
        transform.setValue(initialTransform(scale));
        QList<MapNode> nodes = makeNodes(2000, 5);
        const char* roles[] = {"Pu1", "Pu2", "Slave", "Master", "Farnode"};
        for (int r = 0; r < 5; ++r) nodes[r * 397 + 11].label = QString::fromLatin1(roles[r]);
        QNMapMarker layer(nodes, attributes, &transform, 1009, 651, {}, {});
        layer.resize(820, 650);
        int step = 0;
        const double ms = medianMs(51, [&] {
            transform.setValue(transform.value() * QTransform::fromTranslate(++step % 2 ? 1 : -1, 0));
        });
        const int tag = int(scale);
        std::printf("marker_rebuild_2000_scale%d_ms: %.3f\n", tag, ms);
        std::printf("marker_rebuild_2000_scale%d_markers: %zu\n", tag, layer.displays().size());
    }

    // Panning moves the cached outline; it is painted once. The map without
    // nodes, in the same run, is the baseline of the markers' share.
    double emptyFrameMs = 0;
    for (int count : {0, 2000}) {
        QNMap map(makeNodes(count, 5));
        map.resize(820, 650);
        map.show();
        QElapsedTimer wait;
        wait.start();
        while (!(map.windowHandle() && map.windowHandle()->isExposed()) && wait.elapsed() < 5000)
            QApplication::processEvents();
        map.repaint();
        const int before = map.outlinePaintCount();
        const double frameMs = medianMs(60, [&] {
            map.setTransform(map.transform() * QTransform::fromTranslate(-3, -2));
            map.repaint();
        });
        const int during = map.outlinePaintCount() - before;
        failures += during == 0 ? 0 : 1;
        if (count == 0) {
            emptyFrameMs = frameMs;
            std::printf("pan_frame_0_nodes_ms: %.3f\n", frameMs);
            continue;
        }
        std::printf("pan_outline_paints_before: %d\n", before);
        std::printf("pan_outline_paints_during_60_frames: %d\n", during);
        std::printf("pan_frame_2000_nodes_ms: %.3f\n", frameMs);
        std::printf("pan_frame_2000_nodes_vs_0_nodes: %.2f\n", frameMs / emptyFrameMs);

        // What a pan past the picture costs the drawing thread: the view's
        // outline drawn anew, alone and with a margin of an eighth per edge.
        const QRectF view = map.transform().inverted().mapRect(QRectF(map.rect()));
        for (double margin : {0.0, 0.125}) {
            const QRectF area = view.adjusted(-view.width() * margin, -view.height() * margin,
                                              view.width() * margin, view.height() * margin);
            const double ms = medianMs(9, [&] { OutlinePaths::world().render(area, map.scale()); });
            std::printf("outline_view_render_margin%d_ms: %.3f\n", int(margin * 1000), ms);
        }
        // A still map packs its picture; the next paint unpacks it first.
        OutlinePicture picture = OutlinePaths::world().render(map.viewPicture().area, map.scale());
        const double rawKiB = picture.image.sizeInBytes() / 1024.0;
        QElapsedTimer clock;
        clock.start();
        picture.pack();
        const double packMs = clock.nsecsElapsed() / 1e6;
        std::printf("view_picture_kib: %.0f\nview_picture_packed_kib: %.0f\n", rawKiB, picture.runs.size() / 1024.0);
        std::printf("view_picture_pack_ms: %.3f\n", packMs);
        const double unpackMs = medianMs(9, [&] {
            OutlinePicture copy = picture;
            copy.unpack();
        });
        std::printf("view_picture_unpack_ms: %.3f\n", unpackMs);
    }
    return failures == 0 ? 0 : 1;
}
