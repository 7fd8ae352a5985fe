/*
 * Checks how map nodes become markers: points within 17 pixels of each other chain into groups,
 * markers whose discs overlap are merged, and the result is displayed and tapped. The grouping and
 * merging tests build points from bare positions and flatten the markers to strings, so that a row
 * states its whole expected result as indices, order included. The later tests look at a group's
 * texts and average, the sizes of displays and widgets, and last the layer, where projection,
 * transform, grouping and taps meet. Each test makes its own objects, so their order does not
 * matter.
 */
#include "support/test_main.h"
#include "ui/components/circle.h"
#include "ui/components/label.h"
#include "ui/components/qn_text_style.h"
#include "ui/map/map_marker.h"
#include "ui/map/map_node.h"
#include "ui/map/map_transform_controller.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

using namespace quarnel;

namespace {

// The index becomes the identifier and also the latitude. Nodes compare by coordinates, so two
// points at the same pixel still carry unequal nodes. Labels may be fewer than positions; the
// remaining points get an empty one.
QList<MapPoint> pointsAt(const QList<QPointF>& positions, const QStringList& labels = {}) {
    QList<MapPoint> points;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QString label = i < labels.size() ? labels[i] : QString();
        points.append({MapNode{double(i), 0, label, int(i)}, positions[i].x(), positions[i].y(), label});
    }
    return points;
}

// Groups and singles as index lists: groups in order, then "s:" singles.
QStringList describe(const MapMarkers& m) {
    QStringList out;
    for (const MapPointGroup& g : m.groups) {
        QStringList ids;
        // Members keep the order the group holds them in, so "0,2,1" and "0,1,2" are different
        // results and the rows can pin the joining order.
        for (const MapPoint& p : g.points) ids << p.node.identifier.toString();
        out << ids.join(QLatin1Char(','));
    }
    for (const MapPoint& p : m.singles) out << "s:" + p.node.identifier.toString();
    return out;
}

}  // namespace

class TestMapMarkers : public QObject {
    Q_OBJECT

private slots:
    void groups_data() {
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<QStringList>("expected");
        using P = QList<QPointF>;
        // The limit of 17 is inclusive; the next row goes just past it.
        QTest::newRow("17.0 apart: one group") << P{{0, 0}, {17, 0}} << QStringList{"0,1"};
        QTest::newRow("17.01 apart: two singles") << P{{0, 0}, {17.01, 0}} << QStringList{"s:0", "s:1"};
        // Distance is measured in a straight line, not per axis: 8.5 * √2 on both axes gives 8.5 *
        // 2 = 17.
        QTest::newRow("diagonal 17.0") << P{{0, 0}, {8.5 * M_SQRT2, 8.5 * M_SQRT2}} << QStringList{"0,1"};
        // Points 0 and 2 are 20 apart, too far on their own, but both are 10 from point 1, which
        // links them.
        QTest::newRow("chain A-B-C") << P{{0, 0}, {10, 0}, {20, 0}} << QStringList{"0,1,2"};
        // Point 0 reaches only point 2, 15 away; point 2 then reaches point 1, another 15 on. The
        // group lists them as found, not by index.
        QTest::newRow("members in joining order") << P{{0, 0}, {30, 0}, {15, 0}} << QStringList{"0,2,1"};
        QTest::newRow("same coordinates") << P{{5, 5}, {5, 5}} << QStringList{"0,1"};
        QTest::newRow("one node") << P{{5, 5}} << QStringList{"s:0"};
        // Point 0 comes first in the input but stays single, so it is listed after both groups.
        QTest::newRow("groups before singles, each in order")
            << P{{500, 0}, {0, 0}, {3, 0}, {100, 100}, {104, 100}} << QStringList{"1,2", "3,4", "s:0"};
        // Points 1 and 2 lie 16.5 and 16.9 from point 0, on either side of it. With negative
        // coordinates, a cell index cut towards zero would differ from one rounded down.
        QTest::newRow("across cell borders, negative side")
            << P{{-0.5, -0.5}, {16, -0.5}, {-17.4, -0.5}} << QStringList{"0,1,2"};
    }
    void groups() {
        QFETCH(QList<QPointF>, positions);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(MapMarkers::fromPoints(pointsAt(positions))), expected);
    }

    // The grid must give exactly the clusters of the plain walk.
    void indexedWalkMatchesPlainWalk_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("extent");
        QTest::newRow("sparse") << 400 << 4000.0;
        QTest::newRow("dense chains") << 1500 << 600.0;
        QTest::newRow("crowded") << 800 << 40.0;
    }
    // The plain walk is the reference. Both functions return indices, so the comparison covers the
    // order of clusters and members and is not disturbed by the NaN point.
    void indexedWalkMatchesPlainWalk() {
        QFETCH(int, count);
        QFETCH(double, extent);
        // Seeding with the count gives the same points on each run, so a failing row can be
        // repeated.
        QRandomGenerator random(count);
        std::vector<QPointF> points;
        // The special cases look back in the list, and never before its start: the first are i =
        // 5, which copies point 2, and i = 7, which takes point 6 moved 17 to the right. The
        // others are shifted by a third of the extent to cover both signs: for 600, from -200 up
        // to 400.
        for (int i = 0; i < count; ++i) {
            // Some exact duplicates and exact 17-pixel neighbours.
            if (i % 17 == 5) points.push_back(points[size_t(i / 2)]);
            else if (i % 19 == 7) points.push_back(points[size_t(i - 1)] + QPointF(17, 0));
            else points.emplace_back(random.bounded(extent) - extent / 3, random.bounded(extent) - extent / 3);
        }
        // A NaN coordinate compares false with every distance limit and has no meaningful cell, so
        // both walks must still agree on where this point goes.
        points.emplace_back(qQNaN(), 0);
        QCOMPARE(groupIndicesIndexed(points, 17.0), groupIndicesPlain(points, 17.0));
    }

    // Markers whose discs (7.5 for a point, 20 for a group) would overlap
    // merge into one group, until none do; touching discs stay apart.
    void overlappingMarkersMerge_data() {
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<QStringList>("expected");
        using P = QList<QPointF>;
        QTest::newRow("singles 17.01 apart stay") << P{{0, 0}, {17.01, 0}} << QStringList{"s:0", "s:1"};
        // The two points at 0 form a group first. The third is 27 away, beyond the 17 of grouping
        // but less than the 7.5 + 20 = 27.5 at which the discs just touch.
        QTest::newRow("a single on a group's disc joins it")
            << P{{0, 0}, {0, 0}, {27, 0}} << QStringList{"0,1,2"};
        QTest::newRow("a single touching a group's disc stays") << P{{0, 0}, {0, 0}, {27.5, 0}}
                                                               << QStringList{"0,1", "s:2"};
        QTest::newRow("groups 39 apart merge") << P{{0, 0}, {0, 0}, {39, 0}, {39, 0}} << QStringList{"0,1,2,3"};
        QTest::newRow("groups 40 apart stay") << P{{0, 0}, {0, 0}, {40, 0}, {40, 0}} << QStringList{"0,1", "2,3"};
        // Apart from both, the third is on the disc of the two merged.
        QTest::newRow("merging goes on") << P{{0, 0}, {0, 0}, {39, 0}, {39, 0}, {19.5, 36}, {19.5, 36}}
                                         << QStringList{"0,1,2,3,4,5"};
        // Point 3 joins the group at 0 although the distant point 2 stands before it in the input.
        QTest::newRow("far markers untouched") << P{{0, 0}, {0, 0}, {500, 0}, {27, 0}}
                                               << QStringList{"0,1,3", "s:2"};
    }
    void overlappingMarkersMerge() {
        QFETCH(QList<QPointF>, positions);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(mergeOverlappingMarkers(MapMarkers::fromPoints(pointsAt(positions)))), expected);
    }

    void groupShowsCountLabelsAndAverage() {
        const MapMarkers m = MapMarkers::fromPoints(
            pointsAt({{0, 0}, {6, 3}, {3, 9}}, {"Pu1", "", "Master"}));
        QCOMPARE(m.groups.size(), 1);
        QVERIFY(m.singles.isEmpty());
        const MapPointGroup& g = m.groups.first();
        // The empty label of the second point is left out of the joined text, with no stray comma,
        // yet the point still counts towards the 3.
        QCOMPARE(g.countText, QStringLiteral("3"));
        QCOMPARE(g.label, QStringLiteral("Pu1, Master"));
        // The group stands at the mean of its members: (0 + 6 + 3) / 3 = 3 and (0 + 3 + 9) / 3 =
        // 4.
        QCOMPARE(g.x, 3.0);
        QCOMPARE(g.y, 4.0);
        QCOMPARE(averageValue({1.0, 2.0, 6.0}), 3.0);
        // An empty list has no mean, so it must throw rather than divide by zero.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, averageValue({}));
    }

    void nodesCompareByCoordinates() {
        const MapNode a{10, 20, "Pu1", "x"}, b{10, 20, "", "y"}, c{10, 21, "Pu1", "x"};
        QCOMPARE(a, b);
        // Label and identifier play no part in equality, so they must stay out of the hash too, or
        // equal nodes would be lost in hashed containers.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c));
    }

    void displayTakesPointOrGroup() {
        const MapPoint p = pointsAt({{0, 0}}).first();
        const MapPointGroup g(pointsAt({{0, 0}, {1, 1}}));
        try {
            MapPointDisplay both(p, g, {});
            QFAIL("accepted both");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Either point or group can be specified, but not both"));
        }
        QCOMPARE(MapPointDisplay(p, std::nullopt, {}).box(), QRectF(-7.5, -7.5, 15, 15));
        // The count is drawn at 18.6 pixels: magnified ten times, its digits
        // stand between those drawn at 18 and at 19.
        const MapPointDisplay group(std::nullopt, g, {});
        // Returns the distance between the first and last rows holding nearly white pixels.
        // Requiring both red and green above 250 leaves out the black ground and blue shades. With
        // no such pixel the result is negative, which fails the comparison below.
        const auto inkHeight = [](const std::function<void(QPainter&)>& draw) {
            QImage image(400, 400, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.scale(10, 10);
            draw(painter);
            painter.end();
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGreen(image.pixel(x, y)) > 250 && qRed(image.pixel(x, y)) > 250) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            return bottom - top;
        };
        const int drawn = inkHeight([&](QPainter& p) {
            // Moves the group's centre to (20, 20), the middle of the 40 by 40 units that the
            // magnified image shows.
            p.translate(20 - group.centre().x(), 20 - group.centre().y());
            group.paintMarker(p);
        });
        const auto whole = [&](int size) {
            return inkHeight([size](QPainter& p) {
                p.setFont(kitFont(size));
                p.setPen(Qt::white);
                p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("2"));
            });
        };
        QVERIFY2(whole(18) < drawn && drawn < whole(19),
                 qPrintable(QStringLiteral("%1 < %2 < %3").arg(whole(18)).arg(drawn).arg(whole(19))));
        QCOMPARE(MapPointDisplay(std::nullopt, g, {}).box(), QRectF(0.5 - 20, 0.5 - 20, 40, 40));
    }

    // The marker pieces as widgets: an empty label takes no space; a label's box sits
    // at its distances from the parent's left and bottom edges; a disc is 2r square.
    void labelAndCircleWidgets() {
        QWidget parent;
        parent.resize(200, 100);
        Label empty(QString(), 12, 10, &parent);
        QCOMPARE(empty.size(), QSize(0, 0));
        QVERIFY(empty.isHidden());
        Label label(QStringLiteral("Master"), 12, 10, &parent);
        const QSizeF box = Label::boxSize(QStringLiteral("Master"));
        QVERIFY(box.width() > 10 && box.height() > 10);
        QCOMPARE(label.x() + Label::kShadowMargin, 12.0);
        QCOMPARE(label.y() + label.height() - Label::kShadowMarginBottom, 90.0);
        // Qt holds back resize events for a hidden widget until it is shown, so the parent is
        // shown first for the label to follow the new height at once: 300 - 10 = 290.
        parent.show();
        parent.resize(200, 300);
        QCOMPARE(label.y() + label.height() - Label::kShadowMarginBottom, 290.0);
        const Circle circle(7.5, Qt::blue);
        QCOMPARE(circle.size(), QSize(15, 15));
        QCOMPARE(Circle(20, Qt::blue, QStringLiteral("3"), 18.6).size(), QSize(40, 40));
    }

    // The layer places nodes through the transform and regroups when it changes.
    void layerFollowsTransform() {
        MapTransformController transform;
        QTransform initial;
        initial.scale(4, 4);
        // QTransform applies the later call to a point first, so this maps p to (p - (420, 225)) *
        // 4, as the position check expects.
        initial.translate(-420, -225);
        transform.setValue(initial);
        const MapAttributes attributes;
        // Two nodes about 2.3 nominal pixels apart: grouped at scale 4, apart at 16.
        const QList<MapNode> nodes{{48.85, 2.35, "Pu1", "paris"}, {48.85, 3.15, "Master", "east"}};
        QStringList groupTaps;
        QNMapMarker layer(nodes, attributes, &transform, 1009, 651, {}, [&](const QVariantList& ids) {
            for (const QVariant& id : ids) groupTaps << id.toString();
        });
        const QPointF nominal = attributes.latLongToPixels({48.85, 2.35}, 1009, 651);
        QCOMPARE(layer.mapPosition({48.85, 2.35}), (nominal - QPointF(420, 225)) * 4);
        QCOMPARE(layer.markers().groups.size(), 1);
        QCOMPARE(layer.markers().groups.first().label, QStringLiteral("Pu1, Master"));
        // Tapping the group must pass on the identifiers of all its members, in group order.
        layer.displays().front().tap();
        QCOMPARE(groupTaps, (QStringList{"paris", "east"}));

        QTransform zoomed;
        zoomed.scale(16, 16);
        zoomed.translate(-420, -225);
        // The checks follow without running the event loop, so the layer has to regroup within
        // setValue. The nodes are now about 36 pixels apart instead of about 9, well over the
        // limit of 17.
        transform.setValue(zoomed);
        QCOMPARE(layer.markers().groups.size(), 0);
        QCOMPARE(layer.markers().singles.size(), 2);
        QCOMPARE(layer.displays().size(), size_t(2));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestMapMarkers)
#include "test_map_markers.moc"
