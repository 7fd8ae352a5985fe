#pragma once

#include "support/sim_process.h"

#include <QString>
#include <QStringList>

namespace quarnel {
class AppState;
}

namespace quarnel::test {

// quarneld-sim with a test's state linked to it, as the boot leaves it: the link started, the service information and route table read, and,
// when the simulator starts signed in, the user and versions read. The
// starting point of the screen tests.
class SimSession {
public:
    // False with error() set when any step fails; a test then stops with
    // QVERIFY2(session.start(...), qPrintable(session.error())).
    bool start(AppState& state, const QStringList& simArgs = {}, bool quickDefaults = true);
    // Stops the client's link (the simulator ends with the session).
    void stopLink();

    SimProcess& sim() { return sim_; }
    QString error() const { return error_; }

private:
    AppState* state_ = nullptr;
    SimProcess sim_;
    QString error_;
};

}  // namespace quarnel::test
