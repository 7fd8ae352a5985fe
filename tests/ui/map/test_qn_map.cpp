#include "support/test_main.h"
#include "ui/map/map_painter.h"
#include "ui/components/qn_theme.h"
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

// The place on the globe that the map shows at `screen` (view pixels).
LatLong latLongAt(const QNMap& map, const QPointF& screen) {
    const QPointF nominal = map.transform().inverted().map(screen);
    const MapAttributes& a = map.attributes();
    const double longitude =
        a.topLeft.longitude + nominal.x() / a.mapWidth * (a.bottomRight.longitude - a.topLeft.longitude);
    double north = a.topLeft.latitude, south = a.bottomRight.latitude;
    for (int i = 0; i < 60; ++i) {
        const double middle = (north + south) / 2;
        (a.latLongToPixels({middle, longitude}, a.mapWidth, a.mapHeight).y() < nominal.y() ? north : south) = middle;
    }
    return {(north + south) / 2, longitude};
}

// Nodes crowded together, some with roles, near every edge and corner of an
// 820 by 650 view at the initial transform, and in its middle.
QList<MapNode> crowdedNodes(const QNMap& map) {
    struct Spot { double x, y; const char* label; };
    const Spot spots[] = {
        // Top-right corner: a role alone, and a group of roles beside it.
        {812, 6, "Farnode"}, {790, 14, "Pu1"}, {790, 16, "Pu2"},
        // Right edge: a group, a role just beyond its disc, plain nodes around.
        {806, 300, "Master"}, {806, 310, ""}, {780, 330, "Slave"}, {812, 350, ""}, {795, 370, ""},
        // Middle: groups and singles packed close, with roles.
        {400, 300, "Master"}, {400, 302, ""}, {418, 300, "Slave"}, {436, 300, ""}, {424, 320, "Pu2"},
        {385, 322, ""}, {385, 324, ""}, {440, 280, "Pu1"}, {455, 300, ""}, {455, 301, ""},
        // Bottom-left corner and left edge: a group with a two-digit count.
        {4, 646, "Pu1"}, {22, 640, ""}, {3, 200, "Farnode"}, {3, 203, ""}, {4, 205, ""}, {5, 207, ""},
        {6, 209, ""}, {3, 211, ""}, {4, 213, ""}, {5, 215, ""}, {6, 217, ""}, {3, 219, ""}, {4, 221, ""},
        {20, 240, "Slave"},
        // Top edge.
        {300, 3, "Master"}, {318, 3, ""},
    };
    QList<MapNode> nodes;
    for (const Spot& spot : spots) {
        const LatLong at = latLongAt(map, {spot.x, spot.y});
        nodes.append({at.latitude, at.longitude, QString::fromLatin1(spot.label),
                      QStringLiteral("crowded-%1").arg(nodes.size())});
    }
    return nodes;
}

QString outputDir() {
    const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// Whether `rect` and the disc share any area.
bool overlaps(const QRectF& rect, const QPointF& centre, double radius) {
    if (rect.isEmpty()) return false;
    const double dx = std::max({rect.left() - centre.x(), 0.0, centre.x() - rect.right()});
    const double dy = std::max({rect.top() - centre.y(), 0.0, centre.y() - rect.bottom()});
    return dx * dx + dy * dy < radius * radius - 1e-6;
}

class TestQNMap : public QObject {
    Q_OBJECT

    void checkLayout(const QNMapMarker& layer, const char* when) {
        const QRectF view(layer.rect());
        int labels = 0, counts = 0;
        for (const MapPointDisplay& d : layer.displays()) {
            if (!d.box().intersects(view)) continue;
            const QString where = QStringLiteral("%1, marker at %2,%3 \"%4\"")
                                      .arg(when).arg(d.centre().x()).arg(d.centre().y()).arg(d.label());
            const QRectF label = d.labelRect(), count = d.countRect();
            if (!d.label().isEmpty()) {
                ++labels;
                QVERIFY2(view.contains(d.labelPaintedRect()), qPrintable(where));
            }
            if (d.group()) {
                ++counts;
                if (view.contains(d.box())) QVERIFY2(view.contains(count), qPrintable(where));
            }
            for (const MapPointDisplay& other : layer.displays()) {
                QVERIFY2(!overlaps(label, other.centre(), other.radius()), qPrintable(where + " covers a disc"));
                if (&other == &d) continue;
                const double apart = QLineF(d.centre(), other.centre()).length();
                QVERIFY2(apart >= d.radius() + other.radius() - 1e-9, qPrintable(where + " disc on a disc"));
                QVERIFY2(!overlaps(count, other.centre(), other.radius()), qPrintable(where + " count on a disc"));
                QVERIFY2(!label.intersects(other.labelRect()), qPrintable(where + " label on a label"));
                QVERIFY2(!label.intersects(other.countRect()), qPrintable(where + " label on a count"));
                QVERIFY2(!count.intersects(other.countRect()), qPrintable(where + " count on a count"));
            }
        }
        // The crowd is in view: the checks above met labels and counts.
        QVERIFY2(labels >= 3 && counts >= 2, qPrintable(QStringLiteral("%1: %2 labels, %3 counts")
                                                            .arg(when).arg(labels).arg(counts)));
    }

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

    // A map left still packs its pictures; the next paint unpacks them and
    // shows the same pixels, without drawing the outline again.
    void stillMapPacksItsPictures() {
        QNMap map(manyNodes());
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QTRY_VERIFY_WITH_TIMEOUT(!map.overviewPicture().isNull(), 10000);
        const QImage before = map.grab().toImage();
        const qsizetype pictureBytes = map.viewPicture().image.sizeInBytes();
        const int paints = map.outlinePaintCount();
        QTRY_VERIFY_WITH_TIMEOUT(map.viewPicture().isPacked() && map.overviewPicture().isPacked(), 5000);
        QVERIFY(map.viewPicture().image.isNull());
        QVERIFY2(map.viewPicture().runs.size() * 4 < pictureBytes,
                 qPrintable(QStringLiteral("%1 bytes packed from %2").arg(map.viewPicture().runs.size()).arg(pictureBytes)));
        QCOMPARE(map.grab().toImage(), before);
        QVERIFY(!map.viewPicture().isPacked());
        QCOMPARE(map.outlinePaintCount(), paints);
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

    // Crowded markers at the edges, at three zoom levels: no label or count
    // covers a disc or another label or count, no disc covers another, and
    // every label lies with its shadow inside the view. The pictures go to
    // the output folder.
    void crowdedMarkersNearTheEdges() {
        QNMap map({});
        map.resize(820, 650);
        map.setNodes(crowdedNodes(map));
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const QPointF centre(410, 325);
        for (const auto& [name, factor] : {std::pair{"initial", 1.0}, {"in", 1.6}, {"out", 0.5}}) {
            map.zoomAt(centre, factor);
            checkLayout(*map.markerLayer(), name);
            QTest::qWait(250);
            QVERIFY(map.grab().toImage().save(outputDir() + "/map_crowded_" + name + ".png"));
            map.zoomAt(centre, 1 / factor);
        }
        // The view shrinks: labels move back inside it.
        map.resize(600, 500);
        checkLayout(*map.markerLayer(), "smaller view");
    }

    // A growing or shrinking view keeps the map's point at its centre and its
    // scale: the map fills its area instead of staying pinned at the corner.
    void resizeKeepsTheCentreAndScale() {
        QNMap map({});
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const QPointF middle = map.transform().inverted().map(QPointF(410, 325));
        const double scale = map.transform().m11();
        for (const QSize& size : {QSize(1400, 900), QSize(700, 560)}) {
            map.resize(size);
            QTRY_COMPARE(map.size(), size);
            QCOMPARE(map.transform().m11(), scale);
            const QPointF now = map.transform().map(middle);
            QVERIFY2(std::abs(now.x() - size.width() / 2.0) < 0.5 && std::abs(now.y() - size.height() / 2.0) < 0.5,
                     qPrintable(QStringLiteral("%1,%2").arg(now.x()).arg(now.y())));
        }
    }

    // The dark scheme draws the sea, the land and its borders anew in its colours.
    void darkSchemeRedrawsTheOutline() {
        QNMap map({});
        map.resize(820, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const QPoint atlantic = map.markerLayer()->mapPosition({47.0, -15.0}).toPoint();
        const QPoint france = map.markerLayer()->mapPosition({46.5, 2.5}).toPoint();
        QCOMPARE(map.grab().toImage().pixelColor(atlantic), kSea);
        QNTheme::instance().setChoice(QNThemeChoice::dark);
        // The sea at once; the land once its picture is drawn (on the drawing thread).
        QCOMPARE(map.grab().toImage().pixelColor(atlantic), paletteColor(QNColorRole::mapSea, QNScheme::dark));
        QTRY_COMPARE(map.grab().toImage().pixelColor(france), paletteColor(QNColorRole::mapLand, QNScheme::dark));
        QNTheme::instance().setChoice(QNThemeChoice::light);
        QTRY_COMPARE(map.grab().toImage().pixelColor(france), paletteColor(QNColorRole::mapLand, QNScheme::light));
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

QUARNEL_TEST_WIDGETS_MAIN(TestQNMap)
#include "test_qn_map.moc"
