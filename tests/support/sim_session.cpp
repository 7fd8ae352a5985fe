/*
 * Links a test's AppState to a freshly started simulator, one boot step after another. The
 * simulator goes first because its start sets the path in this process's environment for the
 * client to find. Each asynchronous step is then run to its end by awaitTask, which rethrows a
 * failure so that one handler can turn it into the text of error().
 */
#include "support/sim_session.h"

#include "client/rpc_client.h"
#include "runtime/rpc_transport.h"
#include "state/app_state.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "support/await_task.h"

#include <exception>

namespace quarnel::test {

bool SimSession::start(AppState& state, const QStringList& simArgs, bool quickDefaults) {
    state_ = &state;
    error_.clear();
    if (!sim_.start(simArgs, quickDefaults)) {
        error_ = sim_.startError();
        return false;
    }
    try {
        RPCClient& client = state_->client();
        awaitTask(client.start(getRPCTransportCurrentPlatform()));
        awaitTask(state_->global().init(awaitTask(client.getServiceInfo())));
        // A refusal is left in the state instead of being thrown, so it needs a check of its own.
        if (state_->global().preBootError) {
            error_ = QStringLiteral("the service refused the start: ") + *state_->global().preBootError;
            return false;
        }
        if (simArgs.contains(QStringLiteral("--signed-in")) && !awaitTask(state_->auth().reloadUser())) {
            error_ = QStringLiteral("the simulator's user could not be read");
            return false;
        }
    } catch (const std::exception& e) {
        error_ = QStringLiteral("cannot link to quarneld-sim: ") + QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void SimSession::stopLink() {
    // Does nothing before the first start; after a failed one it still resets the client.
    if (state_) state_->client().reset();
}

}  // namespace quarnel::test
