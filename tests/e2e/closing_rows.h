#pragma once
// What the two closing tables share: their latencies and the simulator's routes.

#include "support/sim_process.h"

#include <QLatin1Char>
#include <QList>
#include <QString>
#include <QStringList>

namespace quarnel::test {

// The parts of the comma-separated list in `variable`, or `all` when it is unset,
// so that CTest can run the slow rows in parts beside the others.
inline QStringList chosenRows(const char* variable, const QStringList& all) {
    const QString chosen = qEnvironmentVariable(variable);
    return chosen.isEmpty() ? all : chosen.split(QLatin1Char(','));
}

// The rows' latencies: all, or those named in QUARNEL_CLOSING_LATENCY.
inline QList<int> closingLatencies() {
    QList<int> out;
    for (const QString& part : chosenRows("QUARNEL_CLOSING_LATENCY", {"0", "400", "1500"})) out << part.toInt();
    return out;
}

// Routes the simulator holds now ("-" for none).
inline QString simRoutes(SimProcess& sim) {
    const QString status = sim.command(QStringLiteral("status"));
    const qsizetype at = status.indexOf(QStringLiteral("routes="));
    return at < 0 ? status : status.mid(at + 7);
}

}  // namespace quarnel::test
