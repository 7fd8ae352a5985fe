#include "state/app_state.h"

#include "client/rpc_client.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/pauses.h"
#include "state/quarnel_application.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"

#include <QCoreApplication>
#include <QEvent>

namespace quarnel {

namespace {
constexpr int kWindDownRounds = 8;
}  // namespace

AppState::AppState()
    : pauses_(std::make_unique<Pauses>()),
      client_(std::make_unique<RPCClient>()),
      global_(std::make_unique<GlobalProvider>(*this)),
      router_(std::make_unique<AppRouterProvider>(*this)),
      auth_(std::make_unique<AuthProvider>(*this)),
      access_(std::make_unique<VeiledAccessProvider>(*this)),
      services_(std::make_unique<VeiledServiceProvider>(*this)),
      application_(std::make_unique<QuarnelApplication>(*this)) {}

// Then members go in reverse order of declaration: the link last.
AppState::~AppState() { windDown(); }

void AppState::windDown() {
    application_->shutDown();  // no reboot is scheduled on the way out
    pauses_->endAll();
    global_->closingGate().endWaits();
    client_->abandon();
    // Each woken task resumes from a posted call (to the application, or to
    // a signal's waiter); one that ends may wake another in turn. A few
    // rounds let every chain run out.
    if (QCoreApplication::instance())
        for (int round = 0; round < kWindDownRounds; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

}  // namespace quarnel
