#include "support/sim_session.h"

#include "client/rpc_client.h"
#include "runtime/rpc_transport.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "support/await_task.h"

#include <exception>

namespace quarnel::test {

bool SimSession::start(const QStringList& simArgs, bool quickDefaults) {
    error_.clear();
    if (!sim_.start(simArgs, quickDefaults)) {
        error_ = sim_.startError();
        return false;
    }
    try {
        RPCClient& client = RPCClient::instance();
        awaitTask(client.start(getRPCTransportCurrentPlatform()));
        awaitTask(GlobalProvider::instance().init(awaitTask(client.getServiceInfo())));
        if (GlobalProvider::instance().preBootError) {
            error_ = QStringLiteral("the service refused the start: ") + *GlobalProvider::instance().preBootError;
            return false;
        }
        if (simArgs.contains(QStringLiteral("--signed-in")) && !awaitTask(AuthProvider::instance().reloadUser())) {
            error_ = QStringLiteral("the simulator's user could not be read");
            return false;
        }
    } catch (const std::exception& e) {
        error_ = QStringLiteral("cannot link to quarneld-sim: ") + QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void SimSession::stopLink() { RPCClient::instance().reset(); }

}  // namespace quarnel::test
