#pragma once

#include "ui/map/qn_map.h"

#include <QTest>

namespace quarnel::test {

// Waits until the maps' drawing thread has nothing left to draw. A drawing
// still running when the application object goes away touches freed memory,
// so tests that showed a map call this before they end. The one drawing
// thread works in order: once a new map's whole-map picture is in, every
// drawing asked for before it has finished, and a map at rest asks for none.
inline bool drainMapDrawings() {
    QNMap map({});
    map.resize(200, 130);
    map.show();
    if (!QTest::qWaitForWindowExposed(&map)) return false;
    return QTest::qWaitFor([&] { return !map.overviewPicture().isNull(); }, 10000);
}

}  // namespace quarnel::test
