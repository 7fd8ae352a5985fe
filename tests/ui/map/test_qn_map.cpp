#include "ui/map/map_painter.h"
#include "ui/map/qn_map.h"
#include "ui/map/smap_world.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace quarnel;

namespace {

const QColor kSea(0xAD, 0xD8, 0xE6);

// A few hundred nodes around real places, some carrying role labels.
QList<MapNode> manyNodes() {
    struct Place { double lat, lon; int count; };
    const Place places[] = {{52.5, 13.4, 40}, {48.9, 2.3, 35}, {51.5, -0.1, 30}, {40.7, -74.0, 30},
                            {37.8, -122.4, 20}, {35.7, 139.7, 25}, {1.35, 103.8, 15}, {-33.9, 151.2, 10},
                            {-23.5, -46.6, 15}, {55.8, 37.6, 15}, {19.4, -99.1, 10}, {28.6, 77.2, 15},
                            {-26.2, 28.0, 10}, {30.0, 31.2, 10}, {59.3, 18.1, 10}, {41.9, 12.5, 15},
                            {40.4, -3.7, 15}, {45.5, -73.6, 10}, {64.1, -21.9, 5}, {-41.3, 174.8, 5}};
    const QStringList roles{"Pu1", "Pu2", "Slave", "Master", "Farnode"};
    QRandomGenerator random(7);
    QList<MapNode> nodes;
    for (const Place& place : places) {
        for (int i = 0; i < place.count; ++i) {
            const double spread = i % 3 == 0 ? 6.0 : 1.5;
            nodes.append({place.lat + (random.generateDouble() - 0.5) * spread,
                          place.lon + (random.generateDouble() - 0.5) * spread, QString(),
                          QStringLiteral("node-%1").arg(nodes.size())});
        }
    }
    for (int r = 0; r < roles.size(); ++r) nodes[r * 57 + 3].label = roles[r];
    return nodes;
}

QString outputDir() {
    const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

class TestQNMap : public QObject {
    Q_OBJECT

private slots:
    void startsAtScaleFourOverEurope() {
        QNMap map({});
        map.resize(820, 650);
        QTransform expected;
        expected.scale(4, 4);
        expected.translate(-420, -225);
        QCOMPARE(map.transform(), expected);
        QCOMPARE(map.transform().map(QPointF(420, 225)), QPointF(0, 0));
    }

    // Dragging moves the map by the pointer's travel, also when the drag starts on a
    // marker, and runs no marker action; the outline picture is moved, not repainted.
    void dragPansEvenFromAMarker_data() {
        QTest::addColumn<bool>("startOnMarker");
        QTest::newRow("from the sea") << false;
        QTest::newRow("from a marker") << true;
    }
    void dragPansEvenFromAMarker() {
        QFETCH(bool, startOnMarker);
        QNMap map({{48.85, 2.35, "Pu1", "paris"}});
        QSignalSpy points(&map, &QNMap::pointTapped);
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.repaint();
        const int paints = map.outlinePaintCount();
        QCOMPARE(paints, 1);
        const QPointF marker = map.markerLayer()->mapPosition({48.85, 2.35});
        const QPoint start = startOnMarker ? marker.toPoint() : QPoint(600, 500);
        QVERIFY(startOnMarker == (map.markerLayer()->markerAt(start) != nullptr));
        const QTransform before = map.transform();
        QTest::mousePress(&map, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 5; ++step) {
            QTest::mouseMove(&map, start + QPoint(step * 10, step * 6));
            map.repaint();
        }
        QTest::mouseRelease(&map, Qt::LeftButton, {}, start + QPoint(50, 30));
        QCOMPARE(map.transform().dx(), before.dx() + 50);
        QCOMPARE(map.transform().dy(), before.dy() + 30);
        QCOMPARE(map.markerLayer()->mapPosition({48.85, 2.35}), marker + QPointF(50, 30));
        QCOMPARE(map.outlinePaintCount(), paints);
        QTest::qWait(20);
        QCOMPARE(points.count(), 0);
    }

    void tapsRunPointAndGroupActions() {
        QVariantList pointIds;
        QList<QVariantList> groupIds;
        QNMap map({{48.85, 2.35, "Pu1", "paris"}, {48.85, 2.9, "", "near"}, {52.5, 13.4, "Master", "berlin"}},
                  [&](const QVariant& id) { pointIds << id; },
                  [&](const QVariantList& ids) { groupIds << ids; });
        QSignalSpy groups(&map, &QNMap::groupTapped);
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const MapMarkers& markers = map.markerLayer()->markers();
        QCOMPARE(markers.groups.size(), 1);
        QCOMPARE(markers.singles.size(), 1);
        const MapPointGroup& g = markers.groups.first();
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(int(g.x) + 15, int(g.y) - 15));  // in the box
        QTest::mouseClick(&map, Qt::LeftButton, {},
                          map.markerLayer()->mapPosition({52.5, 13.4}).toPoint() + QPoint(6, 6));
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(5, 640));  // nothing there
        QCOMPARE(groupIds, (QList<QVariantList>{{"paris", "near"}}));
        QCOMPARE(pointIds, QVariantList{"berlin"});
        QCOMPARE(groups.count(), 1);
    }

    // An action may replace the map's nodes while it runs.
    void actionMayReplaceNodes() {
        QNMap* mapPtr = nullptr;
        QVariantList seen;
        QNMap map({{48.85, 2.35, "", "old"}}, [&](const QVariant& id) {
            mapPtr->setNodes({{52.5, 13.4, "", "new"}, {52.5, 13.4, "", "twin"}});
            seen << id;
        });
        mapPtr = &map;
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QTest::mouseClick(&map, Qt::LeftButton, {}, map.markerLayer()->mapPosition({48.85, 2.35}).toPoint());
        QCOMPARE(seen, QVariantList{"old"});
        QCOMPARE(map.markerLayer()->markers().groups.size(), 1);
        QVERIFY(map.markerLayer()->markers().singles.isEmpty());
    }

    // The wheel zooms around the pointer, within the limits; zooming in splits a group.
    void wheelZoomsAroundPointerWithinLimits() {
        QNMap map({{48.85, 2.35, "", "a"}, {48.85, 3.15, "", "b"}});
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QCOMPARE(map.markerLayer()->markers().groups.size(), 1);
        const QPointF anchor = map.markerLayer()->mapPosition({48.85, 2.75});
        const QPointF nominal = map.transform().inverted().map(anchor);
        for (int i = 0; i < 4; ++i) {
            QWheelEvent wheel(anchor, map.mapToGlobal(anchor), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&map, &wheel);
        }
        QVERIFY2(qAbs(map.scale() - 8.0) < 1e-9, qPrintable(QString::number(map.scale())));
        const QPointF after = map.transform().map(nominal);
        QVERIFY(qAbs(after.x() - anchor.x()) < 1e-6 && qAbs(after.y() - anchor.y()) < 1e-6);
        QCOMPARE(map.markerLayer()->markers().groups.size(), 0);
        QCOMPARE(map.markerLayer()->markers().singles.size(), 2);

        map.zoomAt(anchor, 1000);
        QCOMPARE(map.scale(), QNMap::kMaxScale);
        map.zoomAt(anchor, 1e-6);
        QCOMPARE(map.scale(), map.minScale());
        // Fully zoomed out, the whole map fits and is centred.
        const QPointF topLeft = map.transform().map(QPointF(0, 0));
        const QPointF bottomRight = map.transform().map(QPointF(1009, 651));
        QVERIFY(topLeft.x() >= -1e-6 && topLeft.y() >= -1e-6);
        QVERIFY(bottomRight.x() <= 820 + 1e-6 && bottomRight.y() <= 650 + 1e-6);
        QCOMPARE(map.markerLayer()->markers().groups.size(), 1);
    }

    void panStopsAtTheMapEdge() {
        QNMap map({});
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        for (int drag = 0; drag < 3; ++drag) {
            QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(100, 100));
            QTest::mouseMove(&map, QPoint(400, 400));
            QTest::mouseMove(&map, QPoint(800, 640));
            QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(800, 640));
        }
        QCOMPARE(map.transform().map(QPointF(0, 0)), QPointF(0, 0));  // the map's corner
    }

    // Writes pictures for a person to look at and checks the sea and a country.
    void screenshots() {
        QNMap map(manyNodes());
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QImage initial = map.grab().toImage();
        QVERIFY(initial.save(outputDir() + "/map_initial.png"));
        const QPointF atlantic = map.markerLayer()->mapPosition({47.0, -15.0});
        QVERIFY(QRectF(map.rect()).contains(atlantic));
        QCOMPARE(initial.pixelColor(atlantic.toPoint()), kSea);
        map.zoomAt(QPointF(410, 325), 0.01);
        QTest::qWait(250);  // the outline is re-rendered once zooming pauses
        QImage whole = map.grab().toImage();
        QVERIFY(whole.save(outputDir() + "/map_zoomed_out.png"));
        const QPointF sahara = map.markerLayer()->mapPosition({23.0, 12.0});
        QCOMPARE(whole.pixelColor(sahara.toPoint()), QColor(0xF8, 0xF8, 0xFF));
        // Deepest zoom, over the Alps.
        map.zoomAt(map.markerLayer()->mapPosition({46.5, 9.0}), 1000);
        map.setTransform(map.transform() * QTransform::fromTranslate(
            410 - map.markerLayer()->mapPosition({46.5, 9.0}).x(),
            325 - map.markerLayer()->mapPosition({46.5, 9.0}).y()));
        QTest::qWait(250);
        QVERIFY(map.grab().toImage().save(outputDir() + "/map_zoomed_in.png"));
    }
};

QTEST_MAIN(TestQNMap)
#include "test_qn_map.moc"
