/*
 * Checks the geometry under the map: reading coordinates, projecting them to pixels, the outline
 * data that ships with the program, and building painter paths from its instructions. Projection
 * is linear in longitude and Mercator in latitude, between the corners held in the attributes.
 * Outline points are fractions of the map's size, which the painter multiplies by the size it is
 * given. The path tests use small made-up regions, so they do not depend on the shipped data.
 */
#include "support/test_main.h"
#include "ui/map/map_attributes.h"
#include "ui/map/map_painter.h"
#include "ui/map/smap_world.h"

#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cmath>

using namespace quarnel;

class TestMapProjection : public QObject {
    Q_OBJECT

private slots:
    void readsLongitudeFirst() {
        const LatLong p = LatLong::fromString(QStringLiteral("-169.68,83.68"));
        // The text puts longitude first, while the LatLong fields and initialisers put latitude
        // first; mixing them up swaps the axes.
        QCOMPARE(p.latitude, 83.68);
        QCOMPARE(p.longitude, -169.68);
        // A missing second number and text that is no number both throw, instead of giving a
        // partly filled coordinate.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LatLong::fromString(QStringLiteral("12.5")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LatLong::fromString(QStringLiteral("a,b")));
    }

    void projects_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // The Mercator heights of the top and bottom edges. Half the latitude in radians is
        // degrees * π / 360, hence the 360.
        const double m0 = std::log(std::tan(M_PI / 4 + 83.68 * M_PI / 360));
        const double m1 = std::log(std::tan(M_PI / 4 - 55.5 * M_PI / 360));
        QTest::newRow("top-left corner") << 83.68 << -169.68 << 0.0 << 0.0;
        // The frame spans 190.3 + 169.68 = 359.98 degrees, the divisor in the rows below.
        QTest::newRow("bottom-right corner") << -55.5 << 190.3 << 1009.0 << 651.0;
        // West of the left edge at -169.68, -175 is taken as 185, which lands at about x = 994.
        QTest::newRow("-175 wraps to the right end")
            << 83.68 << -175.0 << (-175 + 360 + 169.68) / 359.98 * 1009 << 0.0;
        // Unlike -175, this one is not moved by 360 degrees: x is about -28.9, outside the map.
        // Treating both alike would break one of the two rows.
        QTest::newRow("-180 stays left of the map")
            << 83.68 << -180.0 << (-180 + 169.68) / 359.98 * 1009 << 0.0;
        // The Mercator height of the equator is 0, so its share of the map's height is m0 / (m0 -
        // m1).
        QTest::newRow("equator") << 0.0 << 10.0 << (10 + 169.68) / 359.98 * 1009
                                 << m0 / (m0 - m1) * 651;
    }
    void projects() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, x);
        QFETCH(double, y);
        const QPointF p = MapAttributes{}.latLongToPixels({latitude, longitude}, 1009, 651);
        // An absolute tolerance, because some expected values are 0, where a relative comparison
        // such as QCOMPARE's hardly allows any rounding error.
        QVERIFY2(std::abs(p.x() - x) < 1e-9, qPrintable(QString::number(p.x(), 'g', 17)));
        QVERIFY2(std::abs(p.y() - y) < 1e-9, qPrintable(QString::number(p.y(), 'g', 17)));
    }

    void shippedOutlineHasTheFrameAndFormat() {
        const SimpleMapData& world = SMapWorld::decoded();
        QCOMPARE(world.attributes.mapWidth, 1009.0);
        QCOMPARE(world.attributes.mapHeight, 651.0);
        QCOMPARE(world.attributes.topLeft, (LatLong{83.68, -169.68}));
        QCOMPARE(world.attributes.bottomRight, (LatLong{-55.5, 190.3}));
        QCOMPARE(world.attributes.aspectRatio(), 651.0 / 1009.0);
        QVERIFY(world.regions.size() >= 170 && world.regions.size() <= 180);
        // A move or line with both fractions from 0 to 1 and at most 16 decimals; 1 may be
        // followed only by zeros. Signs and exponents do not match.
        const QRegularExpression point(QStringLiteral("^[ml](0(\\.\\d{1,16})?|1(\\.0+)?),(0(\\.\\d{1,16})?|1(\\.0+)?)$"));
        QSet<QString> ids;
        qsizetype instructions = 0;
        for (const SimpleMapInstruction& region : world.regions) {
            QVERIFY2(QRegularExpression(QStringLiteral("^[a-z]{2}$")).match(region.id).hasMatch(),
                     qPrintable(region.id));
            QVERIFY2(!ids.contains(region.id), qPrintable(region.id));
            ids.insert(region.id);
            QVERIFY(region.instructions.first().startsWith(QLatin1Char('m')));
            QCOMPARE(region.instructions.last(), QStringLiteral("c"));
            QCOMPARE(region.instructions.count(QStringLiteral("c")), 1);
            // Stops before the last entry, the "c", which has no coordinates and would not match.
            for (qsizetype i = 0; i + 1 < region.instructions.size(); ++i)
                QVERIFY2(point.match(region.instructions[i]).hasMatch(),
                         qPrintable(region.id + QLatin1Char(' ') + region.instructions[i]));
            instructions += region.instructions.size();
        }
        QVERIFY(instructions > 9000 && instructions <= 11000);
        for (const char* id : {"xk", "de", "us", "br", "au", "ru"}) QVERIFY2(ids.contains(QLatin1String(id)), id);
    }

    // Two "m" sub-paths fill two areas; only the last is closed by the stroke.
    void regionWithTwoSubPaths() {
        const SimpleMapInstruction region{
            {}, QStringLiteral("zz"),
            {"m0,0", "l0.1,0", "l0.1,0.1", "m0.5,0.5", "l0.6,0.5", "l0.6,0.6", "c"}};
        // At 100 by 100 the triangles have corners (0,0), (10,0), (10,10) and (50,50), (60,50),
        // (60,60). The point (30, 30) lies between them and shows that no area joins the two.
        const QPainterPath path = SimpleMapPainter::regionPath(region, {100, 100});
        QVERIFY(path.contains(QPointF(8, 2)));
        QVERIFY(path.contains(QPointF(58, 52)));
        QVERIFY(!path.contains(QPointF(30, 30)));
        QPainterPathStroker stroker;
        stroker.setWidth(1);
        // Filling closes each sub-path by itself, but stroking draws only edges that are in the
        // path. The stroke therefore tells an open triangle from a closed one.
        const QPainterPath stroke = stroker.createStroke(path);
        QVERIFY(!stroke.contains(QPointF(5, 5)));    // first triangle's closing edge
        QVERIFY(stroke.contains(QPointF(55, 55)));   // second triangle's closing edge
        QVERIFY(stroke.contains(QPointF(10, 5)));    // a drawn edge of the first
    }

    void malformedInstructionsAddNothing() {
        // The second, third and fourth entries have a bad number, an unknown letter and a missing
        // coordinate. The others trace the unit square, which becomes 10 by 10 here.
        const SimpleMapInstruction region{
            {}, QStringLiteral("zz"), {"m0,0", "lx,1", "z0.5,0.5", "l1", "l1,0", "l1,1", "l0,1", "c"}};
        const QPainterPath path = SimpleMapPainter::regionPath(region, {10, 10});
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 10, 10));
        QVERIFY(path.contains(QPointF(5, 5)));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestMapProjection)
#include "test_map_projection.moc"
