#pragma once
// What the two closing tables share: their latencies and the simulator's routes.

#include "support/sim_process.h"

#include <QLatin1Char>
#include <QList>
#include <QString>

namespace quarnel::test {

// The rows' latencies: all, or those named in QUARNEL_CLOSING_LATENCY
// (comma-separated), so that CTest can run the slow ones beside the others.
inline QList<int> closingLatencies() {
    const QString chosen = qEnvironmentVariable("QUARNEL_CLOSING_LATENCY");
    if (chosen.isEmpty()) return {0, 400, 1500};
    QList<int> out;
    for (const QString& part : chosen.split(QLatin1Char(','))) out << part.toInt();
    return out;
}

// Routes the simulator holds now ("-" for none).
inline QString simRoutes(SimProcess& sim) {
    const QString status = sim.command(QStringLiteral("status"));
    const qsizetype at = status.indexOf(QStringLiteral("routes="));
    return at < 0 ? status : status.mid(at + 7);
}

}  // namespace quarnel::test
