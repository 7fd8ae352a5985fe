#pragma once

#include "ui/components/qn_card.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QLabel;

namespace quarnel {

class AppState;

class QNButton;
class QNErrorText;
class QNInput;
class QNLoadingIcon;
class QNMessageLabel;
class QNTextController;

enum class LoginState { password, mfa, sso };

// The sign-in card: the password form, the single-sign-on form and the
// second-factor form, one at a time, with the error line above the form.
class AuthCard : public QNCard {
    Q_OBJECT
public:
    // At most this wide; narrower when the window is.
    static constexpr int kWidth = 445;

    explicit AuthCard(AppState& state, QWidget* parent = nullptr);
    // A single sign-on of this card ends with it.
    ~AuthCard() override;

    QSize sizeHint() const override { return {kWidth, heightForWidth(kWidth)}; }

    LoginState formState() const { return form_; }
    bool isLoading() const { return loading_; }
    std::optional<QString> errorText() const { return error_; }
    // Single sign-on waits for the browser: "Finish signing in in your browser" and Cancel.
    bool isWaitingForBrowser() const { return ssoWaiting_; }

    QNTextController* emailField() const { return email_; }
    QNTextController* passwordField() const { return password_; }
    QNTextController* codeField() const { return code_; }
    QNTextController* ssoEmailField() const { return ssoEmail_; }

    // The sign-in steps (AuthProvider's), and what the card shows of them.
    QCoro::Task<void> _handleLogin();
    QCoro::Task<void> _handleSSOLogin();
    QCoro::Task<void> _handleResponseMFA();
    void clearErrorOnTyping();

    // The first field of the form shown now (email, single-sign-on email or code).
    QNInput* firstInput() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape on the code form goes back to the password form.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Texts, loading state, error line and the form shown, all in place.
    void refresh();
    void focusFirstInput();
    QWidget* buildPasswordForm();
    QWidget* buildSsoForm();
    QWidget* buildMfaForm();
    void setError(std::optional<QString> text);
    // Runs a handler from a button or Enter; the main action is inert while loading.
    void submit(QCoro::Task<void> (AuthCard::*handler)());
    // To the password form, ending a single sign-on that runs.
    void leaveSso();
    // From the code form back to the password form, dropping the second
    // factor asked for; nothing while a code is being checked.
    void leaveSecondFactor();
    // The second factor failed otherwise than by a wrong code: from the start.
    void showRelogin();
    void signedIn();
    void askSecondFactor();

    QNTextController* email_;
    QNTextController* password_;
    QNTextController* code_;
    QNTextController* ssoEmail_;
    LoginState form_ = LoginState::password;
    bool loading_ = false;
    std::optional<QString> error_;
    bool ssoRunning_ = false;  // a single sign-on of this card is under way
    bool ssoWaiting_ = false;  // ... and waits for the browser
    LoginState shownForm_ = LoginState::password;
    bool focusedOnce_ = false;

    QWidget* errorSlot_;
    QNErrorText* errorLine_;
    QWidget* passwordForm_;
    QWidget* ssoForm_;
    QWidget* mfaForm_;
    QNInput* emailInput_;
    QNInput* passwordInput_;
    QNInput* ssoEmailInput_;
    QNInput* codeInput_;
    QNButton* loginButton_;
    QNButton* signUp_;
    QNButton* forgot_;
    QNButton* useSso_;
    QLabel* ssoTitle_;
    QNButton* ssoLoginButton_;
    QWidget* ssoEntry_;
    QWidget* ssoWait_;
    QNLoadingIcon* ssoSpinner_;
    QNMessageLabel* ssoWaitText_;
    QNButton* ssoLink_;
    QLabel* mfaText_;
    QNButton* mfaOk_;
    QNButton* mfaBack_;
    AppState& state_;
};

}  // namespace quarnel
