// The map's node card on the real privacy access screen against quarneld-sim:
// opened by a click on a marker or Enter on the focused one, closed by
// Escape, a click elsewhere, a pan or a zoom.

#include "client/rpc_client.h"
#include "i18n/locale_settings.h"
#include "state/app_state.h"
#include "state/veiled_access_provider.h"
#include "support/drain_map_drawings.h"
#include "support/sim_session.h"
#include "page_shots.h"
#include "support/test_main.h"
#include "ui/components/app_theme.h"
#include "ui/components/qn_elided_label.h"
#include "ui/components/qn_status_indicator.h"
#include "ui/map/qn_map.h"
#include "ui/screens/veiled_access/map_node_card.h"
#include "ui/screens/veiled_access/veil_access_map.h"
#include "ui/screens/veiled_access/veiled_access_page.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace quarnel;
using quarnel::test::kAlice;
using quarnel::test::saveShot;

namespace {

const QuarnelNode* nodeWithId(const VeiledAccessProvider& access, const QVariant& id) {
    for (const QuarnelNode& node : access.nodes)
        if (node.id == id.toString()) return &node;
    return nullptr;
}

}  // namespace

class TestMapNodeCard : public QObject {
    Q_OBJECT

    // This test case's own state, made before and gone after everything below.
    std::unique_ptr<AppState> state_ = std::make_unique<AppState>();

    test::SimSession session_;
    std::unique_ptr<VeiledAccessPage> page_;

    QNMap* map() const { return page_->mapPanel()->map(); }
    MapNodeCard* card() const { return page_->mapPanel()->card(); }
    QStringList cardLines() const {
        QStringList lines;
        for (int i = 0;; ++i) {
            auto* label = card()->findChild<QNElidedLabel*>(QStringLiteral("mapCardText%1").arg(i));
            if (!label) return lines;
            lines << label->text();
        }
    }
    QString heading() const { return card()->findChild<QNElidedLabel*>(QStringLiteral("mapCardHeading"))->text(); }

    void openPage() {
        page_.reset();
        QTest::qWait(30);  // the old page's clean-up
        state_->access().clearReadyState();
        page_ = std::make_unique<VeiledAccessPage>(*state_);
        page_->resize(1200, 720);
        page_->show();
        QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
        page_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page_.get()));
        QTRY_VERIFY(state_->access().isReady && page_->mapPanel());
        QTRY_VERIFY(!map()->markerLayer()->displays().empty());
    }
    // A single marker well inside the view, west of the map's middle so the
    // card has room on its right.
    const MapPoint* singleInView() const {
        const QRectF inner = QRectF(map()->rect()).adjusted(30, 30, -map()->width() / 2.0, -30);
        for (const MapPoint& p : map()->markerLayer()->markers().singles)
            if (inner.contains(p.x, p.y)) return &p;
        return nullptr;
    }
    // A point of the map with no marker and no card on it.
    QPoint emptySpot() const {
        for (int y = 20; y < map()->height(); y += 37)
            for (int x = 20; x < map()->width(); x += 41) {
                const QPoint at(x, y);
                const QRect cardArea = card() ? card()->geometry().translated(-map()->pos()) : QRect();
                if (!map()->markerLayer()->markerAt(at) && !cardArea.adjusted(-10, -10, 10, 10).contains(at)) return at;
            }
        return {};
    }
    void checkNodeCard(const QuarnelNode& node, const QString& roleLine) {
        QVERIFY(card());
        QCOMPARE(heading(), node.country);
        QCOMPARE(cardLines(), (QStringList{QStringLiteral("Address: ") + node.address, roleLine,
                                           node.active ? QStringLiteral("Online") : QStringLiteral("Offline")}));
        auto* dot = card()->findChild<QNStatusIndicator*>(QStringLiteral("mapCardDot2"));
        QVERIFY(dot);
        QCOMPARE(dot->state(), node.active ? QNStatusIndicatorState::active : QNStatusIndicatorState::inactive);
        QCOMPARE(card()->accessibleName(), QStringLiteral("Node details"));
        QVERIFY(card()->accessibleDescription().contains(node.address));
        for (QNElidedLabel* label : card()->findChildren<QNElidedLabel*>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Where the card sits: inside the map, beside the marker holding the node,
    // level with its disc and clear of its disc and label.
    void checkPlacement(const QVariant& id) {
        const MapPointDisplay* marker = map()->markerLayer()->markerOf(id);
        QVERIFY(marker);
        const QRect inMap = card()->geometry().translated(-map()->pos());
        QVERIFY2(map()->rect().contains(inMap), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(inMap.x()).arg(inMap.y())
                                                               .arg(inMap.width()).arg(inMap.height())));
        QVERIFY(!QRectF(inMap).intersects(marker->paintedRect()));
        QVERIFY(inMap.top() <= marker->centre().y() && marker->centre().y() <= inMap.bottom());
    }
    QVariant clickSingle() {
        const MapPoint* p = singleInView();
        if (!p) return {};
        const QVariant id = p->node.identifier;
        QTest::mouseClick(map(), Qt::LeftButton, {}, QPointF(p->x, p->y).toPoint());
        return card() ? id : QVariant();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(session_.start(*state_, {"--signed-in", kAlice}), qPrintable(session_.error()));
    }
    void init() { openPage(); }
    void cleanup() {
        state_->access().setNodeConstraint(NodeRole::far, {});
        if (LocaleSettings::instance().currentLocale() != AppLocale::en) LocaleSettings::instance().setLocale(AppLocale::en);
    }
    void cleanupTestCase() {
        page_.reset();
        state_->client().reset();
        QVERIFY(test::drainMapDrawings());
    }

    // A click on a single marker shows its node beside it; the card follows the
    // node's role and the language while it is open.
    void clickShowsTheNode() {
        const MapPoint* p = singleInView();
        QVERIFY(p);
        const QuarnelNode node = *nodeWithId(state_->access(), p->node.identifier);
        QVERIFY(!card());
        QTest::mouseClick(map(), Qt::LeftButton, {}, QPointF(p->x, p->y).toPoint());
        QVERIFY(card());
        checkNodeCard(node, QStringLiteral("No role in the route"));
        checkPlacement(node.id);
        QVERIFY(map()->hasFocus());  // a click leaves the keyboard where it was

        // Chosen as the Farnode: the map's label and the card say so.
        state_->access().setNodeConstraint(NodeRole::far, {std::nullopt, node.address});
        QVERIFY(card());
        checkNodeCard(node, QStringLiteral("Role in the route: Farnode"));
        checkPlacement(node.id);  // clear of the new label too
        saveShot(page_.get(), QStringLiteral("map_card_node"));
        LocaleSettings::instance().setLocale(AppLocale::de);
        QVERIFY(card());
        QCOMPARE(cardLines().first(), QStringLiteral("Adresse: ") + node.address);
        QCOMPARE(map()->accessibleDescription(), t().veiled_access.node_map.keyboard_help);
    }

    // Each way of closing; the keyboard focus stays on the map.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("click on the sea") << "sea";
        QTest::newRow("click on the panel") << "panel";
        QTest::newRow("arrow key pans") << "arrow";
        QTest::newRow("minus key zooms") << "minus";
        QTest::newRow("wheel zooms") << "wheel";
    }
    void closing() {
        QFETCH(QString, how);
        QVERIFY(clickSingle().isValid());
        const QTransform before = map()->transform();
        if (how == "escape") {
            QTest::keyClick(map(), Qt::Key_Escape);
        } else if (how == "sea") {
            const QPoint spot = emptySpot();
            QVERIFY(!spot.isNull());
            QTest::mouseClick(map(), Qt::LeftButton, {}, spot);
        } else if (how == "panel") {
            QWidget* title = page_->leftPanel()->findChild<QWidget*>(QStringLiteral("title"));
            QVERIFY(title);
            QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(4, 4));
        } else if (how == "arrow") {
            QTest::keyClick(map(), Qt::Key_Down);
        } else if (how == "minus") {
            QTest::keyClick(map(), Qt::Key_Minus);
        } else {
            const QPointF at(map()->width() / 2.0, map()->height() / 2.0);
            QWheelEvent wheel(at, map()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(map(), &wheel);
        }
        QVERIFY(!card());
        QVERIFY(map()->hasFocus());
        // Closing is all a click elsewhere or Escape does.
        if (how == "escape" || how == "sea" || how == "panel") QCOMPARE(map()->transform(), before);
    }

    // From the keyboard: Tab to the map, Page Down to a node, Enter shows its
    // card with the focus in it; Escape closes it and returns to the map.
    void enterOnTheFocusedMarker() {
        map()->setFocus(Qt::TabFocusReason);
        QVERIFY(map()->hasFocus());
        QVariantList ids;
        for (int i = 0; i < 200 && ids.size() != 1; ++i) {
            QTest::keyClick(map(), Qt::Key_PageDown);
            ids = map()->focusedMarker();
        }
        QCOMPARE(ids.size(), 1);
        const QuarnelNode node = *nodeWithId(state_->access(), ids.first());
        // The focused marker is what a screen reader reads for the map.
        QCOMPARE(map()->accessibleName(), node.country + QStringLiteral(", Address: ") + node.address +
                                              QStringLiteral(", No role in the route, ") +
                                              (node.active ? "Online" : "Offline"));
        QTest::keyClick(map(), Qt::Key_Return);
        QVERIFY(card());
        checkNodeCard(node, QStringLiteral("No role in the route"));
        checkPlacement(node.id);
        QVERIFY(card()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!card());
        QVERIFY(map()->hasFocus());
        QCOMPARE(map()->focusedMarker(), ids);
    }

    // The whole map merges Europe's nodes into one group: its card lists every
    // member in order, scrolls, and the keyboard scrolls it.
    void groupListsAllMembers() {
        map()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(map(), Qt::Key_Home);
        const QList<MapPointGroup>& groups = map()->markerLayer()->markers().groups;
        QVERIFY(!groups.isEmpty());
        auto biggest = std::max_element(groups.begin(), groups.end(), [](const MapPointGroup& a, const MapPointGroup& b) {
            return a.points.size() < b.points.size();
        });
        const MapPointGroup group = *biggest;
        QVERIFY2(group.points.size() >= 10, qPrintable(QString::number(group.points.size())));
        QStringList members;
        for (const MapPoint& p : group.points) {
            const QuarnelNode* node = nodeWithId(state_->access(), p.node.identifier);
            QVERIFY(node);
            members << node->address + QStringLiteral(" (") + node->country + u')';
        }

        QTest::mouseClick(map(), Qt::LeftButton, {}, QPointF(group.x, group.y).toPoint());
        QVERIFY(card());
        QCOMPARE(heading(), QStringLiteral("%1 nodes").arg(group.points.size()));
        const QStringList lines = cardLines();
        QCOMPARE(lines.size(), members.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(members[i] + QStringLiteral(" · ")), qPrintable(lines[i]));
        checkPlacement(group.points.first().node.identifier);
        QScrollBar* bar = card()->list()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QTest::qWait(50);
        saveShot(page_.get(), QStringLiteral("map_card_group"));

        // Enter on the same group: the focus goes into the card, whose list
        // scrolls with the arrow keys.
        QTest::keyClick(map(), Qt::Key_Escape);
        QVERIFY(!card());
        QCOMPARE(map()->focusedMarker().size(), group.points.size());
        QTest::keyClick(map(), Qt::Key_Enter);
        QVERIFY(card());
        QCOMPARE(QApplication::focusWidget(), card()->list());
        QCOMPARE(card()->accessibleName(), heading());
        QCOMPARE(bar->value(), 0);
        for (int i = 0; i < 3; ++i) QTest::keyClick(card()->list(), Qt::Key_Down);
        QVERIFY(bar->value() > 0);
        QTest::keyClick(card()->list(), Qt::Key_Escape);
        QVERIFY(!card());
        QVERIFY(map()->hasFocus());
    }
};

static int runMapNodeCardTest(int argc, char** argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    TestMapNodeCard test;
    return QTest::qExec(&test, argc, argv);
}
QUARNEL_TEST_RUN(runMapNodeCardTest)
#include "test_map_node_card.moc"
