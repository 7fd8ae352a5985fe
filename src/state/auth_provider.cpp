/*
 * Keeps the sign-in state and runs the sign-in flows as coroutines over the RPC client. Password,
 * second-factor and single sign-on attempts each turn exceptions from their client calls into an
 * outcome, and meet in one final step that loads the user and moves the router on. A pending
 * second factor links two separate calls through its stored id. Single sign-on attempts carry a
 * run number, and one whose number is no longer current ends as cancelled at its next check.
 */
#include "state/auth_provider.h"

#include "state/app_state.h"

#include "client/rpc_client.h"
#include "errors/quarnel_api_exception.h"
#include "runtime/logger.h"
#include "state/app_router_provider.h"
#include "state/detach.h"
#include "state/pauses.h"
#include "state/veiled_access_provider.h"

#include <QPointer>

#include <exception>

namespace quarnel {

AuthProvider::AuthProvider(AppState& state) : state_(state) {}

QCoro::Task<void> AuthProvider::init(std::optional<QuarnelUser> newUser) {
    // The version check comes first because its verdict wins: with mustUpgrade set, the given user
    // is not stored and the status stays. An exception from the check leaves through here too,
    // before user or status is assigned.
    co_await checkVersion();
    if (status == AuthStatus::mustUpgrade) co_return;
    user = std::move(newUser);
    status = user ? AuthStatus::loggedIn : AuthStatus::loggedOut;
    Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::checkVersion() {
    currentVersion = co_await QuarnelVersion::currentAppVersion();
    latestVersion = co_await state_.client().getLatestVersion();
    logger().i(QStringLiteral("currentVersion = ") + currentVersion->version);
    logger().i(QStringLiteral("latestVersion = ") + latestVersion->version);
    // Build 12 against a latest of 14 must upgrade; 14 against 14, or a newer build, leaves the
    // status as it was.
    if (currentVersion->number < latestVersion->number) status = AuthStatus::mustUpgrade;
    Q_EMIT changed();
}

// A failed query does not throw to the caller: it is logged, the status becomes loggedOut and the
// result is false.
QCoro::Task<bool> AuthProvider::reloadUser() {
    try {
        QuarnelUser fetched = co_await state_.client().getCurrentUser();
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
    co_await state_.client().userSignout();
    user.reset();
    status = AuthStatus::loggedOut;
    Q_EMIT changed();
}

void AuthProvider::setStatus(AuthStatus value) {
    status = value;
    Q_EMIT changed();
}

// Returns the fields to their initial values without emitting changed(). ssoRun_ counts on instead
// of going back to 0, because a suspended attempt still compares its own number with it.
void AuthProvider::reset() {
    // A sign-in under way went with the link.
    ++ssoRun_;
    secondFactorId_.reset();
    status = AuthStatus::notReady;
    user.reset();
    currentVersion.reset();
    latestVersion.reset();
}

namespace {
// Shared by the whole process and read anew before each pause, so a change also reaches a sign-on
// already polling, from its next pause on.
std::chrono::milliseconds g_ssoPollDelay = AuthProvider::kDefaultSsoPollDelay;

SignInOutcome refusedBy(const QuarnelAPIException& e) {
    return SignInOutcome{SignInOutcome::Kind::refused, e.error(), e.message()};
}
}  // namespace

void AuthProvider::setSsoPollDelay(std::chrono::milliseconds delay) { g_ssoPollDelay = delay; }
std::chrono::milliseconds AuthProvider::ssoPollDelay() { return g_ssoPollDelay; }

// The common end of the sign-in flows. The second-factor id is dropped before loading, so
// secondFactorPending() is false even if the user cannot be loaded; that case is reported as
// refused with ERR_UNKNOWN.
QCoro::Task<SignInOutcome> AuthProvider::finishSignIn() {
    secondFactorId_.reset();
    const bool loaded = co_await reloadUser();
    if (!loaded) co_return refusedBy(QuarnelAPIException::fromJson(Json{{"code", "ERR_UNKNOWN"}}));
    state_.router().navigateTo(AppRoute::veiledAccess);
    co_return SignInOutcome::of(SignInOutcome::Kind::signedIn);
}

QCoro::Task<SignInOutcome> AuthProvider::signIn(QString email, QString password) {
    std::optional<PlatformSigninResponse> answer;
    try {
        answer = co_await state_.client().userSignin(email, password);
    } catch (const QuarnelAPIException& e) {
        co_return refusedBy(e);
    } catch (const std::exception& e) {
        logger().e(std::string("Sign-in failed: ") + e.what());
        co_return SignInOutcome::of(SignInOutcome::Kind::failed);
    }
    // An id here means the password alone was not enough: no user is loaded and the screen stays,
    // until answerSecondFactor() sends the id back with the code.
    if (answer->mfaId) {
        secondFactorId_ = answer->mfaId;
        co_return SignInOutcome::of(SignInOutcome::Kind::secondFactor);
    }
    const SignInOutcome done = co_await finishSignIn();
    co_return done;
}

// A refused or failed code leaves the stored id in place, so the user can try another code without
// entering the password again.
QCoro::Task<SignInOutcome> AuthProvider::answerSecondFactor(QString code) {
    try {
        co_await state_.client().userResponseMFA(secondFactorId_.value_or(QString()), code);
    } catch (const QuarnelAPIException& e) {
        co_return refusedBy(e);
    } catch (const std::exception& e) {
        logger().e(std::string("Second factor failed: ") + e.what());
        co_return SignInOutcome::of(SignInOutcome::Kind::failed);
    }
    const SignInOutcome done = co_await finishSignIn();
    co_return done;
}

QCoro::Task<SignInOutcome> AuthProvider::signInWithSSO(QString email,
                                                       std::function<void(const QString& url)> openBrowser) {
    // Taking a new number cancels the attempt before it. If this run is 3, a cancel, a reset or a
    // newer attempt makes ssoRun_ 4, and this one stops at its next check.
    const int run = ++ssoRun_;
    const auto cancelled = [this, run] { return run != ssoRun_; };
    using Kind = SignInOutcome::Kind;
    bool browserDone = false;
    try {
        const SSOSession session = co_await state_.client().userSSOLogin(email);
        // Cancelled while the session was being opened: no browser.
        if (cancelled()) co_return SignInOutcome::of(Kind::cancelled);
        openBrowser(session.redirectUri);
        while (!browserDone) {
            const SSOGetTokenResponse answer = co_await state_.client().userSSOGetToken(session.ssoSessionId);
            // Checked after each wait, since the run number can change while the coroutine is
            // suspended; an answer that comes too late must not store an id or sign anyone in.
            if (cancelled()) co_return SignInOutcome::of(Kind::cancelled);
            const auto& signin = answer.signin;
            if (signin && signin->value) {
                browserDone = true;
            } else if (signin && signin->mfaId) {
                secondFactorId_ = signin->mfaId;
                co_return SignInOutcome::of(Kind::secondFactor);
            } else {
                // The pause can end early, as when the application winds down and ends all pauses;
                // polling then stops as cancelled instead of asking again.
                const bool ranOut = co_await state_.pauses().sleep(g_ssoPollDelay);
                if (!ranOut || cancelled()) co_return SignInOutcome::of(Kind::cancelled);
            }
        }
    } catch (const QuarnelAPIException& e) {
        // An error that arrives after a cancel is reported as the cancel, not as a refusal.
        if (cancelled()) co_return SignInOutcome::of(Kind::cancelled);
        co_return refusedBy(e);
    } catch (const std::exception& e) {
        logger().e(std::string("Single sign-on failed: ") + e.what());
        co_return SignInOutcome::of(cancelled() ? Kind::cancelled : Kind::failed);
    }
    const SignInOutcome done = co_await finishSignIn();
    co_return done;
}

void AuthProvider::cancelSingleSignOn() { ++ssoRun_; }

void AuthProvider::cancelSecondFactor() { secondFactorId_.reset(); }

QCoro::Task<void> AuthProvider::signUp() { co_await state_.client().userSignup(); }

QCoro::Task<std::optional<QString>> AuthProvider::signOut() {
    try {
        co_await state_.client().stopAllRoutes();
    } catch (const std::exception& e) {
        logger().e(std::string("Cannot stop the routes on sign-out: ") + e.what());
        co_return QString::fromUtf8(e.what());
    }
    state_.access().clearVeiledAccess();
    // Detached, so the sign-in screen does not wait for the service's answer; the status is
    // therefore set here as well as in logout().
    detach(logout(), "logout");
    setStatus(AuthStatus::loggedOut);
    // Forced: the stop's route events may not have reached the table yet, and
    // the sign-out must not stop at the "disconnect first" guard.
    state_.router().navigateTo(AppRoute::signin, true);
    co_return std::nullopt;
}

}  // namespace quarnel

#include "moc_auth_provider.cpp"
