#pragma once

#include "errors/quarnel_api_error.h"
#include "records/quarnel_user.h"
#include "records/quarnel_version.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quarnel {

class AppState;

enum class AuthStatus { notReady, loggedIn, loggedOut, mustUpgrade };

// How one step of signing in ended; the sign-in card chooses what to show.
struct SignInOutcome {
    enum class Kind {
        signedIn,      // the user is loaded and the privacy screen shown
        secondFactor,  // a second-factor code is asked for
        refused,       // the account platform said no: `error`, `message`
        failed,        // no account answer (link closed, malformed answer)
        cancelled,     // a single sign-on was cancelled or replaced
    };
    Kind kind = Kind::failed;
    QuarnelAPIError error = QuarnelAPIError::ERR_UNKNOWN;
    QString message;

    static SignInOutcome of(Kind kind) { return SignInOutcome{kind, QuarnelAPIError::ERR_UNKNOWN, {}}; }
};

// Who is signed in, and whether this build is too old to sign in with.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    explicit AuthProvider(AppState& state);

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

    // ---- signing in ----
    // Each step ends signed in (the privacy screen is shown), asking for the
    // second factor, or with why not.
    QCoro::Task<SignInOutcome> signIn(QString email, QString password);
    // The code for the second factor asked for by the last step.
    QCoro::Task<SignInOutcome> answerSecondFactor(QString code);
    // A second factor was asked for and is neither answered nor dropped.
    bool secondFactorPending() const { return secondFactorId_.has_value(); }
    // The user went back from the code to the password: the second factor
    // asked for is dropped, so the next sign-in starts from the beginning.
    void cancelSecondFactor();
    // Opens a single sign-on session, hands its address to `openBrowser`,
    // then asks the service every ssoPollDelay() until the browser finished
    // (or cancelSingleSignOn()). A newer attempt cancels an older one.
    QCoro::Task<SignInOutcome> signInWithSSO(QString email, std::function<void(const QString& url)> openBrowser);
    void cancelSingleSignOn();
    // Opens the account console's sign-up page.
    QCoro::Task<void> signUp();

    // Stops every route of the user, clears the privacy state, signs out at
    // the service and shows the sign-in screen. Empty when done; else why
    // the routes could not be stopped (and nothing else happened: signing
    // out with routes still up would leave them running unseen).
    QCoro::Task<std::optional<QString>> signOut();

    static constexpr std::chrono::milliseconds kDefaultSsoPollDelay{2000};
    static void setSsoPollDelay(std::chrono::milliseconds delay);
    static std::chrono::milliseconds ssoPollDelay();

Q_SIGNALS:
    void changed();

private:
    AppState& state_;
    // Loads the signed-in user and shows the privacy screen.
    QCoro::Task<SignInOutcome> finishSignIn();

    std::optional<QString> secondFactorId_;
    int ssoRun_ = 0;
};

}  // namespace quarnel
