#include "state/auth_provider.h"

#include "client/rpc_client.h"
#include "runtime/logger.h"

#include <exception>

namespace quarnel {

AuthProvider& AuthProvider::instance() {
    static AuthProvider provider;
    return provider;
}

QCoro::Task<void> AuthProvider::init(std::optional<QuarnelUser> newUser) {
    co_await checkVersion();
    if (status == AuthStatus::mustUpgrade) co_return;
    user = std::move(newUser);
    status = user ? AuthStatus::loggedIn : AuthStatus::loggedOut;
    Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::checkVersion() {
    currentVersion = co_await QuarnelVersion::currentAppVersion();
    latestVersion = co_await RPCClient::instance().getLatestVersion();
    logger().i(QStringLiteral("currentVersion = ") + currentVersion->version);
    logger().i(QStringLiteral("latestVersion = ") + latestVersion->version);
    if (currentVersion->number < latestVersion->number) status = AuthStatus::mustUpgrade;
    Q_EMIT changed();
}

QCoro::Task<bool> AuthProvider::reloadUser() {
    try {
        QuarnelUser fetched = co_await RPCClient::instance().getCurrentUser();
        user = std::move(fetched);
        status = AuthStatus::loggedIn;
        co_return true;
    } catch (const std::exception& e) {
        status = AuthStatus::loggedOut;
        logger().e(std::string("Cannot load user, error: ") + e.what());
        co_return false;
    }
}

QCoro::Task<void> AuthProvider::logout() {
    co_await RPCClient::instance().userSignout();
    user.reset();
    status = AuthStatus::loggedOut;
    Q_EMIT changed();
}

void AuthProvider::setStatus(AuthStatus value) {
    status = value;
    Q_EMIT changed();
}

void AuthProvider::reset() {
    status = AuthStatus::notReady;
    user.reset();
    currentVersion.reset();
    latestVersion.reset();
}

}  // namespace quarnel
