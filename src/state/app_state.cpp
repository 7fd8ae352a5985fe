#include "state/app_state.h"

#include "client/rpc_client.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/global_provider.h"
#include "state/quarnel_application.h"
#include "state/veiled_access_provider.h"
#include "state/veiled_service_provider.h"

namespace quarnel {

AppState::AppState()
    : client_(std::make_unique<RPCClient>()),
      global_(std::make_unique<GlobalProvider>(*this)),
      router_(std::make_unique<AppRouterProvider>(*this)),
      auth_(std::make_unique<AuthProvider>(*this)),
      access_(std::make_unique<VeiledAccessProvider>(*this)),
      services_(std::make_unique<VeiledServiceProvider>(*this)),
      application_(std::make_unique<QuarnelApplication>(*this)) {}

// Members go in reverse order of declaration: the link last.
AppState::~AppState() = default;

}  // namespace quarnel
