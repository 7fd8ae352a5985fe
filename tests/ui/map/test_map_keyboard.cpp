// The map from the keyboard: pan, zoom and the whole map within the limits,
// the focus frame, markers walked with Page Down/Up and activated with Enter.

#include "support/test_main.h"
#include "ui/components/qn_colors.h"
#include "support/drain_map_drawings.h"
#include "ui/map/map_transform_controller.h"
#include "ui/map/qn_map.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace quarnel;

namespace {

constexpr int kWidth = 820, kHeight = 650;
constexpr double kMapWidth = 1009, kMapHeight = 651;

struct View {
    double scale, dx, dy;
};

// The start: scale 4, the point (420, 225) at the top-left corner.
constexpr View kStart{4, -1680, -900};

// Zoomed by `factor` around the view's centre.
View zoomedAtCentre(const View& v, double factor) {
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    return {v.scale * factor, cx - (cx - v.dx) * factor, cy - (cy - v.dy) * factor};
}

View wholeMap() {
    const double s = std::min(kWidth / kMapWidth, kHeight / kMapHeight);
    return {s, (kWidth - kMapWidth * s) / 2, (kHeight - kMapHeight * s) / 2};
}

bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

bool similar(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

// West to east: New York (out of the first view), Lisbon, Paris, Berlin.
const QList<MapNode> kCities{{52.52, 13.40, "Master", "berlin"},
                             {40.71, -74.0, "", "newyork"},
                             {48.85, 2.35, "Pu1", "paris"},
                             {38.72, -9.14, "", "lisbon"}};

}  // namespace

class TestMapKeyboard : public QObject {
    Q_OBJECT

    static void showMap(QNMap& map) {
        map.resize(kWidth, kHeight);
        map.show();
        map.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&map));
    }

private slots:
    void cleanupTestCase() { QVERIFY(test::drainMapDrawings()); }

    // Arrows pan by an eighth of the view and stop at the map's edges; "+" and
    // "-" zoom by a wheel notch around the centre and stop at the scale limits;
    // Home shows the whole map. Keys with Ctrl are left to others.
    void keysMoveTheView_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        const double stepX = kWidth / 8.0, stepY = kHeight / 8.0;
        const double notch = std::pow(2.0, 0.25);
        const View in = zoomedAtCentre(kStart, notch), out = zoomedAtCentre(kStart, 1 / notch);
        const View whole = wholeMap();
        auto row = [](const char* name, Qt::Key key, int presses, const View& v, int modifiers = 0) {
            QTest::newRow(name) << int(key) << modifiers << presses << v.scale << v.dx << v.dy;
        };
        row("right shows more of the east", Qt::Key_Right, 1, {4, kStart.dx - stepX, kStart.dy});
        row("left shows more of the west", Qt::Key_Left, 1, {4, kStart.dx + stepX, kStart.dy});
        row("up shows more of the north", Qt::Key_Up, 1, {4, kStart.dx, kStart.dy + stepY});
        row("down shows more of the south", Qt::Key_Down, 1, {4, kStart.dx, kStart.dy - stepY});
        row("right stops at the east edge", Qt::Key_Right, 60, {4, kWidth - kMapWidth * 4, kStart.dy});
        row("left stops at the west edge", Qt::Key_Left, 60, {4, 0, kStart.dy});
        row("up stops at the north edge", Qt::Key_Up, 60, {4, kStart.dx, 0});
        row("down stops at the south edge", Qt::Key_Down, 60, {4, kStart.dx, kHeight - kMapHeight * 4});
        row("plus zooms in a notch", Qt::Key_Plus, 1, in);
        row("equals zooms in like plus", Qt::Key_Equal, 1, in);
        row("minus zooms out a notch", Qt::Key_Minus, 1, out);
        // Four notches double; from 4, eight reach the largest scale and no more.
        row("plus stops at the largest scale", Qt::Key_Plus, 30, zoomedAtCentre(kStart, QNMap::kMaxScale / 4));
        row("minus stops at the whole map", Qt::Key_Minus, 30, whole);
        row("home shows the whole map", Qt::Key_Home, 1, whole);
        row("ctrl+right is not a pan", Qt::Key_Right, 1, kStart, int(Qt::ControlModifier));
    }
    void keysMoveTheView() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(double, scale);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QNMap map({});
        showMap(map);
        QCOMPARE(map.scale(), kStart.scale);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(&map, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const QTransform t = map.transform();
        QVERIFY2(near(t.m11(), scale) && near(t.m22(), scale), qPrintable(QString::number(t.m11(), 'g', 12)));
        QVERIFY2(near(t.dx(), dx), qPrintable(QStringLiteral("dx %1, wanted %2").arg(t.dx()).arg(dx)));
        QVERIFY2(near(t.dy(), dy), qPrintable(QStringLiteral("dy %1, wanted %2").arg(t.dy()).arg(dy)));
        // One more press changes nothing once at a limit.
        if (presses > 1) {
            QTest::keyClick(&map, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(map.transform(), t);
        }
    }

    // Home after panning and zooming elsewhere still shows all of the map, centred.
    void homeFromAnywhere() {
        QNMap map({});
        showMap(map);
        for (int i = 0; i < 5; ++i) QTest::keyClick(&map, Qt::Key_Plus);
        for (int i = 0; i < 7; ++i) QTest::keyClick(&map, Qt::Key_Down);
        QTest::keyClick(&map, Qt::Key_Home);
        const QRectF shown = map.transform().mapRect(QRectF(0, 0, kMapWidth, kMapHeight));
        QVERIFY(QRectF(map.rect()).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(shown));
        QVERIFY(near(shown.center().x(), kWidth / 2.0) && near(shown.center().y(), kHeight / 2.0));
        QVERIFY(near(shown.width(), kWidth) || near(shown.height(), kHeight));
    }

    // Tab enters the map and leaves it again; with the keyboard focus the map is
    // framed in the kit's focus colour, after a click it is not.
    void tabEntersAndLeavesWithAVisibleFrame() {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* before = new QPushButton("before", &window);
        auto* map = new QNMap({}, {}, {}, &window);
        auto* after = new QPushButton("after", &window);
        map->setMinimumSize(400, 300);
        layout->addWidget(before);
        layout->addWidget(map);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(map->focusPolicy(), Qt::StrongFocus);

        const QPoint edge(0, map->height() / 2);
        before->setFocus(Qt::TabFocusReason);
        const QColor unfocused = map->grab().toImage().pixelColor(edge);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(map->hasFocus());
        QVERIFY(similar(map->grab().toImage().pixelColor(edge), colors::accentDeep));
        QVERIFY(!similar(unfocused, colors::accentDeep));
        // The map does not hold on to Tab.
        QTest::keyClick(map, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        QTest::keyClick(after, Qt::Key_Backtab);
        QVERIFY(map->hasFocus());
        QTest::keyClick(map, Qt::Key_Backtab);
        QVERIFY(before->hasFocus());

        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
        QVERIFY(map->hasFocus());
        QCOMPARE(map->grab().toImage().pixelColor(edge), unfocused);
        // A key used after the click shows it again.
        QTest::keyClick(map, Qt::Key_Left);
        QVERIFY(similar(map->grab().toImage().pixelColor(edge), colors::accentDeep));
    }

    // Page Down starts at the marker nearest the view's centre, walks west to
    // east and wraps, Page Up walks back; a marker out of view is brought into
    // it; the focused marker is ringed and announced by name.
    void pageKeysWalkTheMarkers() {
        QNMap map(kCities);
        map.setMapName("Map of the nodes");
        map.setMarkerDescriber([](const QVariantList& ids) { return QStringLiteral("node ") + ids.first().toString(); });
        showMap(map);
        map.setFocus(Qt::TabFocusReason);
        QCOMPARE(map.accessibleName(), QStringLiteral("Map of the nodes"));
        QVERIFY(!map.markerLayer()->markerOf("newyork") ||
                !QRectF(map.rect()).contains(map.markerLayer()->markerOf("newyork")->box()));

        QStringList walked;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(&map, Qt::Key_PageDown);
            walked << map.focusedNode().toString();
            QVERIFY2(QRectF(map.rect()).contains(map.focusedMarkerBox()), qPrintable(walked.last()));
        }
        // The first view shows western Europe; Berlin lies nearest its centre.
        QCOMPARE(walked, (QStringList{"berlin", "newyork", "lisbon", "paris", "berlin"}));
        // What a screen reader reads for the map is the focused marker.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&map);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("node berlin"));

        QTest::keyClick(&map, Qt::Key_PageUp);
        QCOMPARE(map.focusedNode().toString(), QStringLiteral("paris"));
        // The ring: the deep accent just outside the marker's disc.
        const QRectF box = map.focusedMarkerBox();
        // The pixel wholly inside the ring's stroke above the centre.
        const QPoint ring(int(std::floor(box.center().x())), int(std::floor(box.top() - 4 - 0.5)));
        QVERIFY(similar(map.grab().toImage().pixelColor(ring), colors::accentDeep));
        map.clearFocus();
        QVERIFY(!similar(map.grab().toImage().pixelColor(ring), colors::accentDeep));
    }

    // A marker just beyond the edge comes into view with a short pan, not one
    // that centres it: what was in view stays in view.
    void pageDownPansOnlyAsFarAsNeeded() {
        QNMap map({{52.52, 13.40, "", "berlin"}, {50.0, 56.0, "", "east"}});
        showMap(map);
        map.setFocus(Qt::TabFocusReason);
        QVERIFY(!QRectF(map.rect()).contains(map.markerLayer()->markerOf("east")->box()));
        QTest::keyClick(&map, Qt::Key_PageDown);
        QCOMPARE(map.focusedNode().toString(), QStringLiteral("berlin"));
        const QTransform before = map.transformController()->value();
        QTest::keyClick(&map, Qt::Key_PageDown);
        QCOMPARE(map.focusedNode().toString(), QStringLiteral("east"));
        const MapPointDisplay* east = map.markerLayer()->markerOf("east");
        QVERIFY(QRectF(map.rect()).contains(east->box()));
        QVERIFY2(east->centre().x() > kWidth * 0.75, qPrintable(QString::number(east->centre().x())));
        QVERIFY(QRectF(map.rect()).contains(map.markerLayer()->markerOf("berlin")->box()));
        const QTransform after = map.transformController()->value();
        QCOMPARE(after.m11(), before.m11());  // a pan, no zoom
        QVERIFY(std::abs(after.dx() - before.dx()) < kWidth / 4.0);
        QCOMPARE(after.dy(), before.dy());  // nothing to move up or down for
    }

    // A keyboard focus shows the keys' help over the map until a key is used;
    // a click shows none. The help is the map's accessible description.
    void keyHintShowsOnKeyboardFocus() {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* before = new QPushButton("before", &window);
        auto* map = new QNMap(kCities, {}, {}, &window);
        map->setAccessibleDescription(QStringLiteral("Arrow keys move the map."));
        map->setMinimumSize(400, 300);
        layout->addWidget(before);
        layout->addWidget(map);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* hint = map->findChild<QLabel*>(QStringLiteral("mapKeyHint"));
        QVERIFY(hint);
        QVERIFY(!hint->isVisible());

        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(map->hasFocus());
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), map->accessibleDescription());
        QVERIFY(QRect(QPoint(0, 0), map->size()).contains(hint->geometry()));
        QTest::keyClick(map, Qt::Key_Right);
        QVERIFY(!hint->isVisible());

        QTest::keyClick(map, Qt::Key_Backtab);
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
        QVERIFY(map->hasFocus());
        QVERIFY(!hint->isVisible());
    }

    // Enter runs the focused marker's action as a tap does and reports it with
    // its box; a tap reports the same, not from the keyboard. Enter with no
    // focused marker does nothing.
    void enterActivatesTheFocusedMarker() {
        QVariantList points;
        QList<QVariantList> groups;
        // Paris and a node 0.8° east of it form one group at scale 4.
        QNMap map({{48.85, 2.35, "", "paris"}, {48.85, 3.15, "", "east"}, {52.52, 13.40, "", "berlin"}},
                  [&](const QVariant& id) { points << id; }, [&](const QVariantList& ids) { groups << ids; });
        QSignalSpy activated(&map, &QNMap::markerActivated);
        showMap(map);
        map.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&map, Qt::Key_Return);
        QCOMPARE(activated.count(), 0);

        QTest::keyClick(&map, Qt::Key_PageDown);  // Berlin, nearest the view's centre
        QCOMPARE(map.focusedNode().toString(), QStringLiteral("berlin"));
        QTest::keyClick(&map, Qt::Key_PageUp);  // the group, west of Berlin
        QTest::keyClick(&map, Qt::Key_Return);
        QCOMPARE(groups, (QList<QVariantList>{{"paris", "east"}}));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toList(), (QVariantList{"paris", "east"}));
        // The area holds the disc (and the label, when there is one).
        QCOMPARE(activated.at(0).at(1).toRectF(), map.focusedMarkerBox());
        QCOMPARE(activated.at(0).at(2).toBool(), true);

        QTest::keyClick(&map, Qt::Key_PageDown);
        QTest::keyClick(&map, Qt::Key_Enter);  // the keypad's
        QCOMPARE(points, QVariantList{"berlin"});

        const QPointF paris = map.markerLayer()->mapPosition({48.85, 2.75});
        QTest::mouseClick(&map, Qt::LeftButton, {}, paris.toPoint());
        QCOMPARE(activated.count(), 3);
        QCOMPARE(activated.at(2).at(2).toBool(), false);
        QVERIFY(activated.at(2).at(1).toRectF().contains(paris));
        // The tapped marker becomes the focused one.
        QCOMPARE(map.focusedMarker(), (QVariantList{"paris", "east"}));
    }

    // The focus stays on its node when zooming splits the group that held it,
    // and leaves with the node when the node leaves the map.
    void focusFollowsItsNode() {
        QNMap map({{48.85, 2.35, "", "paris"}, {48.85, 3.15, "", "east"}});
        showMap(map);
        map.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&map, Qt::Key_PageDown);
        QCOMPARE(map.focusedMarker(), (QVariantList{"paris", "east"}));
        for (int i = 0; i < 4; ++i) QTest::keyClick(&map, Qt::Key_Plus);
        QCOMPARE(map.markerLayer()->markers().groups.size(), 0);
        QCOMPARE(map.focusedMarker(), QVariantList{"paris"});
        QTest::keyClick(&map, Qt::Key_PageDown);
        QCOMPARE(map.focusedMarker(), QVariantList{"east"});

        map.setMapName("Map");
        map.setNodes({{48.85, 2.35, "", "paris"}});
        QVERIFY(!map.focusedNode().isValid());
        QCOMPARE(map.accessibleName(), QStringLiteral("Map"));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestMapKeyboard)
#include "test_map_keyboard.moc"
