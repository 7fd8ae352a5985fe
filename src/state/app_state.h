#pragma once

#include <memory>

namespace quarnel {

class RPCClient;
class GlobalProvider;
class AppRouterProvider;
class AuthProvider;
class VeiledAccessProvider;
class VeiledServiceProvider;
class QuarnelApplication;
class Pauses;

// Owns the link and every state object of one application run. Made once by
// the application's start (a test makes its own) and handed by reference to
// the views and to the state objects, which reach each other through it.
// Made in dependency order and destroyed in reverse: the lifecycle first,
// the link last, so that nothing outlives what it talks to.
class AppState {
public:
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    RPCClient& client() const { return *client_; }
    GlobalProvider& global() const { return *global_; }
    AppRouterProvider& router() const { return *router_; }
    AuthProvider& auth() const { return *auth_; }
    VeiledAccessProvider& access() const { return *access_; }
    VeiledServiceProvider& services() const { return *services_; }
    QuarnelApplication& application() const { return *application_; }
    // Timed waits of the state objects, ended when they wind down.
    Pauses& pauses() const { return *pauses_; }

private:
    // Ends every wait of the state objects while they still exist: calls in
    // flight fail, sleeps and timed waits end, and the tasks so woken run to
    // their end. Otherwise one would resume later into a freed object.
    void windDown();

    std::unique_ptr<Pauses> pauses_;
    std::unique_ptr<RPCClient> client_;
    std::unique_ptr<GlobalProvider> global_;
    std::unique_ptr<AppRouterProvider> router_;
    std::unique_ptr<AuthProvider> auth_;
    std::unique_ptr<VeiledAccessProvider> access_;
    std::unique_ptr<VeiledServiceProvider> services_;
    std::unique_ptr<QuarnelApplication> application_;
};

}  // namespace quarnel
