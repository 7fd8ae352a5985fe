#pragma once

#include "records/quarnel_user.h"
#include "records/quarnel_version.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

namespace quarnel {

enum class AuthStatus { notReady, loggedIn, loggedOut, mustUpgrade };

// Who is signed in, and whether this build is too old to sign in with.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    static AuthProvider& instance();

    AuthStatus status = AuthStatus::notReady;
    std::optional<QuarnelUser> user;
    std::optional<QuarnelVersion> currentVersion;
    std::optional<QuarnelVersion> latestVersion;

    QCoro::Task<void> init(std::optional<QuarnelUser> user);
    QCoro::Task<void> checkVersion();
    // True when the user query answered (signed in or not).
    QCoro::Task<bool> reloadUser();
    QCoro::Task<void> logout();
    void setStatus(AuthStatus value);
    void reset();

Q_SIGNALS:
    void changed();

private:
    AuthProvider() = default;
};

}  // namespace quarnel
