/*
 * Gives shapes gesture callbacks, sends taps at them and records which callbacks ran. One test
 * asks ShapeHandler directly and gets its answer at once. The others paint first, through
 * TouchyCanvas, SimpleMapPainter or SimpleMap, because painting is what registers the shapes that
 * later taps are matched against. Those taps are delivered through the event loop, so the tests
 * poll for the expected result and, where an extra call would be wrong, wait a little longer
 * before comparing again.
 */
#include "support/test_main.h"
#include "ui/map/canvas/canvas_touch_detector.h"
#include "ui/map/canvas/shape_handler.h"
#include "ui/map/canvas/touch_canvas_util.h"
#include "ui/map/canvas/touchy_canvas.h"
#include "ui/map/simple_map.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace quarnel;

namespace {

QPainterPath square(double x, double y, double side) {
    QPainterPath p;
    p.addRect(x, y, side, side);
    return p;
}

}  // namespace

class TestTouchCanvas : public QObject {
    Q_OBJECT

private slots:
    // Shapes are given as (x, y, side, action name); an empty name registers no action.
    void deliversToTopmostShape_data() {
        QTest::addColumn<QList<QVariantList>>("shapes");
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<QStringList>("expected");
        using L = QList<QVariantList>;
        QTest::newRow("no shape under the tap")
            << L{{0, 0, 10, "a"}} << QPointF(50, 50) << QStringList{};
        QTest::newRow("overlap: last registered wins")
            << L{{0, 0, 20, "a"}, {10, 10, 20, "b"}} << QPointF(15, 15) << QStringList{"b"};
        QTest::newRow("overlap: earlier one where alone")
            << L{{0, 0, 20, "a"}, {10, 10, 20, "b"}} << QPointF(5, 5) << QStringList{"a"};
        // The lower shape has an action at the tapped point and still must not run: the topmost
        // shape is picked by position alone, before anyone asks whether it has an action.
        QTest::newRow("top shape without action swallows the tap")
            << L{{0, 0, 20, "a"}, {0, 0, 20, ""}} << QPointF(5, 5) << QStringList{};
        QTest::newRow("no shape answers taps at all")
            << L{{0, 0, 20, ""}} << QPointF(5, 5) << QStringList{};
    }
    void deliversToTopmostShape() {
        QFETCH(QList<QVariantList>, shapes);
        QFETCH(QPointF, tap);
        QFETCH(QStringList, expected);
        QStringList ran;
        ShapeHandler handler;
        // Shapes are added in row order, so a later entry lies above an earlier one. The callback
        // copies the name, which lives for one pass of the loop, but refers to the list, which
        // outlives the handler.
        for (const QVariantList& s : shapes) {
            const QString name = s[3].toString();
            GestureCallbackMap map;
            if (!name.isEmpty())
                map = TouchCanvasUtil::getGestureCallbackMap([&ran, name](const TapUpDetails&) { ran << name; });
            handler.addShape(std::make_unique<PathShape>(square(s[0].toDouble(), s[1].toDouble(), s[2].toDouble()),
                                                         Shape::Paint{}, map));
        }
        // The handler runs the callback inside this call, so the result can be compared without
        // waiting.
        handler.handleGestureEvent({GestureType::onTapUp, {tap, tap}});
        QCOMPARE(ran, expected);
    }

    // A stroked path answers over its fill area, and a country's fill and border
    // share one action, so one tap runs it once.
    void fillAndBorderRunOnce() {
        // Points are fractions of the painted size. At 1009 by 651 the first square spans about x
        // 101 to 404 and y 65 to 260, so it holds (250, 150). The second spans about x 505 to 908
        // and y 326 to 586, so it holds (700, 450). The point (1000, 10) is in neither.
        const SimpleMapData data{
            {}, {{QString(), QStringLiteral("aa"), {"m0.1,0.1", "l0.4,0.1", "l0.4,0.4", "l0.1,0.4", "c"}},
                 {QString(), QStringLiteral("bb"), {"m0.5,0.5", "l0.9,0.5", "l0.9,0.9", "l0.5,0.9", "c"}}}};
        QWidget host;
        // The host is the detector's parent and deletes it. It must exist before the painting,
        // which looks to the host for a place to put its listener.
        auto* detector = new CanvasTouchDetector(&host);
        QStringList taps;
        SimpleMapPainter painter(data, {}, Qt::white, [&taps](const QString& id, const QString&, const TapUpDetails& d) {
            taps << QStringLiteral("%1@%2,%3").arg(id).arg(d.localPosition.x()).arg(d.localPosition.y());
        });
        QImage image(1009, 651, QImage::Format_ARGB32);
        QPainter p(&image);
        painter.paint(&host, &p, {1009, 651});
        QVERIFY(detector->hasListener());
        detector->emitTapUp(QPointF(250, 150), {});
        detector->emitTapUp(QPointF(700, 450), {});
        detector->emitTapUp(QPointF(1000, 10), {});  // sea
        QTRY_COMPARE(taps, (QStringList{"aa@250,150", "bb@700,450"}));
        // The polling above stops at the first match, so a second call from a border could still
        // be on its way. This wait gives it time to show up.
        QTest::qWait(20);
        QCOMPARE(taps.size(), 2);
    }

    // Each painting replaces the listener: only the latest painting's shapes answer.
    void onlyLatestPaintingAnswers() {
        QWidget host;
        host.resize(100, 100);
        new CanvasTouchDetector(&host);
        QStringList ran;
        QImage image(100, 100, QImage::Format_ARGB32);
        QPainter p(&image);
        {
            // The two squares do not overlap, so a click at (20, 20) can only reach this canvas's
            // shape and would add "old" if its listener had survived the second painting.
            TouchyCanvas first(&host, &p);
            first.drawPath(square(0, 0, 40), {}, TouchCanvasUtil::getGestureCallbackMap([&](const TapUpDetails&) { ran << "old"; }));
        }
        {
            TouchyCanvas second(&host, &p);
            second.drawPath(square(50, 50, 40), {}, TouchCanvasUtil::getGestureCallbackMap([&](const TapUpDetails&) { ran << "new"; }));
        }
        // The host is a plain QWidget whose own painting registers no shapes, so showing it leaves
        // the second canvas's listener in place.
        host.show();
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(70, 70));
        QTRY_COMPARE(ran, QStringList{"new"});
        QTest::qWait(20);
        QCOMPARE(ran, QStringList{"new"});
    }

    // A gesture arrives after the tap's own event handling, and a press that moves
    // away before release is no tap.
    void tapIsDeliveredLaterAndDragIsNoTap() {
        QWidget host;
        host.resize(100, 100);
        new CanvasTouchDetector(&host);
        int runs = 0;
        QImage image(100, 100, QImage::Format_ARGB32);
        QPainter p(&image);
        TouchyCanvas canvas(&host, &p);
        canvas.drawPath(square(0, 0, 100), {}, TouchCanvasUtil::getGestureCallbackMap([&](const TapUpDetails&) { ++runs; }));
        host.show();
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(20, 20));
        // mouseClick returns without running the event loop, so a zero here shows that the
        // callback was not called from within the mouse events.
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(20, 20));
        // The pointer moves 40 pixels each way and stays inside the 100 pixel square, so the
        // movement alone, not a miss, keeps the release from being a tap.
        QTest::mouseMove(&host, QPoint(60, 60));
        QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(60, 60));
        QTest::qWait(20);
        QCOMPARE(runs, 1);
    }

    // The real outline view: a click on a country reports its code; after a resize
    // the repainted outline answers at the new scale.
    void simpleMapReportsCountryAfterResize() {
        QStringList ids;
        SimpleMap map(SMapWorld::decoded(), {}, QColor(0xF8, 0xF8, 0xFF),
                      [&ids](const QString& id, const QString&, const TapUpDetails&) { ids << id; });
        map.resize(1009, 651);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.repaint();
        const MapAttributes& a = SMapWorld::decoded().attributes;
        // The position is worked out for a map of 1009 by 651, the widget's size at this point, so
        // it serves as a view position without conversion.
        const QPointF madrid = a.latLongToPixels({40.4, -3.7}, 1009, 651);
        QTest::mouseClick(&map, Qt::LeftButton, {}, madrid.toPoint());
        QTRY_COMPARE(ids, QStringList{"es"});
        const int paints = map.outlinePaintCount();
        map.resize(504, 600);  // half scale, centred vertically
        // repaint() paints before it returns, so the counter can be read straight after it. The
        // resize alone would leave the painting to a later event.
        map.repaint();
        QCOMPARE(map.outlinePaintCount(), paints + 1);
        // The map keeps its proportions, so one factor serves both axes. At a width of 504 it is
        // about 0.5, the map is about 325 high, and about 137 pixels stay free above it; adding
        // the top left corner accounts for that gap.
        const QRectF r = map.canvasRect();
        const QPointF scaled = r.topLeft() + madrid * (r.width() / 1009.0);
        QTest::mouseClick(&map, Qt::LeftButton, {}, scaled.toPoint());
        QTRY_COMPARE(ids, (QStringList{"es", "es"}));
        map.repaint();  // same size: no new painting
        QCOMPARE(map.outlinePaintCount(), paints + 1);
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestTouchCanvas)
#include "test_touch_canvas.moc"
