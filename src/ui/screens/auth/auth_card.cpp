/*
 * Runs the sign-in dialogue as a small state machine over three forms that are built once and then
 * shown or hidden. A button or Enter goes through submit() to a coroutine handler, which marks the
 * card as loading, awaits the auth provider and turns the outcome into a new form, an error or a
 * plain reset. Handlers change the state fields first and then call refresh(), which brings the
 * widgets in line with them. The card may be destroyed while a handler waits, so each handler
 * checks a QPointer to it before touching members again.
 */
#include "ui/screens/auth/auth_card.h"

#include "state/app_state.h"

#include "errors/quarnel_api_error.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/app_router_provider.h"
#include "state/auth_provider.h"
#include "state/detach.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_error_text.h"
#include "ui/components/qn_input.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_message_label.h"
#include "ui/components/qn_text_controller.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/spacing.h"
#include "ui/components/state_binding.h"
#include "ui/dialogs/url_opener.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace quarnel {

namespace {

constexpr int kGap = 16;

// Plain text keeps a translated string that contains markup characters from being read as rich
// text.
QLabel* formText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kitFont(15, QFont::DemiBold));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    label->setPalette(pal);
    return label;
}

// Margins and spacing are zero so that the Spacing widgets and stretches alone decide the gaps; a
// layout default would add to them.
QVBoxLayout* formColumn(QWidget* form) {
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

}  // namespace

// The order matters: the text controllers exist before the builders hand them to the inputs, and
// the three forms exist before refresh() is bound, since refresh() uses widgets of all of them
// without null checks.
AuthCard::AuthCard(AppState& state, QWidget* parent)
    : QNCard(nullptr, parent),
      email_(new QNTextController(this)),
      password_(new QNTextController(this)),
      code_(new QNTextController(this)),
      ssoEmail_(new QNTextController(this)), state_(state) {
    setObjectName(QStringLiteral("authCard"));
    setMaximumWidth(kWidth);
    setPadding(28);

    auto* body = new QWidget;
    auto* column = formColumn(body);
    // The error line has its room whether shown or not (two lines; a longer
    // message takes more), so an error that comes or goes moves no field.
    errorSlot_ = new QWidget(body);
    errorSlot_->setObjectName(QStringLiteral("authErrorSlot"));
    auto* slotColumn = formColumn(errorSlot_);
    errorLine_ = new QNErrorText(QString(), errorSlot_);
    errorLine_->setObjectName(QStringLiteral("authError"));
    errorLine_->setAlignment(Qt::AlignCenter);
    errorLine_->setWordWrap(true);
    slotColumn->addWidget(errorLine_);
    // Takes up the unused height, so a one-line error stays at the top of the two-line slot.
    slotColumn->addStretch(1);
    errorSlot_->setMinimumHeight(2 * QFontMetrics(errorLine_->font()).lineSpacing());
    column->addWidget(errorSlot_);
    column->addWidget(Spacing::vertical(12, body));
    passwordForm_ = buildPasswordForm();
    ssoForm_ = buildSsoForm();
    mfaForm_ = buildMfaForm();
    column->addWidget(passwordForm_);
    column->addWidget(ssoForm_);
    column->addWidget(mfaForm_);
    setContent(body);
    clearErrorOnTyping();
    // The builders leave texts empty and refresh() fills them in, so following the language needs
    // no rebuilding of forms and typed input survives it.
    bindState(this, [this] { refresh(); }, language());
}

// Places the caret on the first show only. Hiding the card and showing it again leaves the focus
// alone, while focusedOnce_ from now on lets refresh() move the caret when the form changes.
void AuthCard::showEvent(QShowEvent* event) {
    QNCard::showEvent(event);
    if (focusedOnce_) return;
    focusedOnce_ = true;
    focusFirstInput();
}

// Follows form_, the form wanted, which can be ahead of shownForm_ while refresh() is at work.
QNInput* AuthCard::firstInput() const {
    switch (form_) {
    case LoginState::password: return emailInput_;
    case LoginState::sso: return ssoEmailInput_;
    case LoginState::mfa: return codeInput_;
    }
    return emailInput_;
}

void AuthCard::focusFirstInput() {
    // On the next turn: the form has just been shown and laid out.
    QPointer<QNInput> input = firstInput();
    // The card is the timer's context, so the call is dropped if the card goes first. The
    // visibility test covers a form that changes again before the timer fires: the earlier field
    // is hidden by then and must not take the caret.
    QTimer::singleShot(0, this, [input] {
        if (input && input->isVisible()) input->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

// Enter in either field and the button share one handler, and submit() keeps a second trigger from
// starting a second sign-in.
QWidget* AuthCard::buildPasswordForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("passwordForm"));
    auto* column = formColumn(form);
    emailInput_ = new QNInput(QNInputType::text, QString(), email_, form);
    emailInput_->setObjectName(QStringLiteral("emailInput"));
    emailInput_->setSubmitAction([this] { submit(&AuthCard::_handleLogin); });
    column->addWidget(emailInput_);
    column->addWidget(Spacing::vertical(kGap, form));
    passwordInput_ = new QNInput(QNInputType::password, QString(), password_, form);
    passwordInput_->setObjectName(QStringLiteral("passwordInput"));
    passwordInput_->setSubmitAction([this] { submit(&AuthCard::_handleLogin); });
    column->addWidget(passwordInput_);
    column->addWidget(Spacing::vertical(22, form));
    loginButton_ = new QNButton(QString(), QNButtonType::primary, [this] { submit(&AuthCard::_handleLogin); }, form);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    loginButton_->setFillWidth(true);
    column->addWidget(loginButton_);
    column->addWidget(Spacing::vertical(kGap, form));

    auto* links = new QHBoxLayout;
    links->setSpacing(24);
    signUp_ = new QNButton(QString(), QNButtonType::link, [this] { detach(state_.auth().signUp(), "sign up"); },
                           form);
    signUp_->setObjectName(QStringLiteral("signUpLink"));
    signUp_->setTextAlignment(Qt::AlignRight);
    signUp_->setButtonHeight(24);
    forgot_ = new QNButton(QString(), QNButtonType::link,
                           [] { openUrl(consoleUrl(QStringLiteral("/auth/forgot-password"))); }, form);
    forgot_->setObjectName(QStringLiteral("forgotPasswordLink"));
    forgot_->setTextAlignment(Qt::AlignLeft);
    forgot_->setButtonHeight(24);
    // The stretches on both sides, with the left link aligned right and the right one aligned
    // left, keep the pair together in the middle, whatever the length of the translated texts.
    links->addStretch(1);
    links->addWidget(signUp_);
    links->addWidget(forgot_);
    links->addStretch(1);
    column->addLayout(links);
    column->addWidget(Spacing::vertical(10, form));
    // Changes the view without calling the provider; a single sign-on starts when its email is
    // submitted. The error is dropped because it belonged to the password form.
    useSso_ = new QNButton(QString(), QNButtonType::link, [this] {
        form_ = LoginState::sso;
        error_.reset();
        refresh();
    }, form);
    useSso_->setObjectName(QStringLiteral("useSsoLink"));
    useSso_->setButtonHeight(24);
    column->addWidget(useSso_, 0, Qt::AlignHCenter);
    return form;
}

QWidget* AuthCard::buildSsoForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("ssoForm"));
    auto* column = formColumn(form);
    ssoTitle_ = formText(form);
    ssoTitle_->setObjectName(QStringLiteral("ssoTitle"));
    column->addWidget(ssoTitle_);
    column->addWidget(Spacing::vertical(kGap, form));
    // The email and Login, or the wait for the browser in the same room, so
    // the card keeps its size when one replaces the other.
    auto* stack = new QWidget(form);
    auto* cell = new QGridLayout(stack);
    cell->setContentsMargins(0, 0, 0, 0);
    // A hidden widget normally gives up its place in a layout. With the size retained and both
    // pages in grid cell (0, 0), the cell is as large as the larger page: for pages 110 and 90
    // high it stays 110, whichever one shows.
    const auto keepRoom = [](QWidget* page) {
        QSizePolicy policy = page->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        page->setSizePolicy(policy);
    };
    ssoEntry_ = new QWidget(stack);
    ssoEntry_->setObjectName(QStringLiteral("ssoEntry"));
    keepRoom(ssoEntry_);
    auto* entry = formColumn(ssoEntry_);
    ssoEmailInput_ = new QNInput(QNInputType::text, QString(), ssoEmail_, ssoEntry_);
    ssoEmailInput_->setObjectName(QStringLiteral("ssoEmailInput"));
    ssoEmailInput_->setSubmitAction([this] { submit(&AuthCard::_handleSSOLogin); });
    entry->addWidget(ssoEmailInput_);
    entry->addWidget(Spacing::vertical(22, ssoEntry_));
    ssoLoginButton_ =
        new QNButton(QString(), QNButtonType::primary, [this] { submit(&AuthCard::_handleSSOLogin); }, ssoEntry_);
    ssoLoginButton_->setObjectName(QStringLiteral("ssoLoginButton"));
    ssoLoginButton_->setFillWidth(true);
    entry->addWidget(ssoLoginButton_);
    cell->addWidget(ssoEntry_, 0, 0);

    ssoWait_ = new QWidget(stack);
    ssoWait_->setObjectName(QStringLiteral("ssoWait"));
    keepRoom(ssoWait_);
    auto* wait = formColumn(ssoWait_);
    // This stretch and the one after the text centre the spinner and text vertically in the room
    // shared with the entry page.
    wait->addStretch(1);
    ssoSpinner_ = new QNLoadingIcon(32, colors::ink, ssoWait_);
    ssoSpinner_->setObjectName(QStringLiteral("ssoWaitSpinner"));
    wait->addWidget(ssoSpinner_, 0, Qt::AlignHCenter);
    wait->addWidget(Spacing::vertical(12, ssoWait_));
    ssoWaitText_ = new QNMessageLabel(QString(), ssoWait_);
    ssoWaitText_->setObjectName(QStringLiteral("ssoWaitText"));
    ssoWaitText_->setFont(kitFont(16, QFont::DemiBold));
    QPalette pal = ssoWaitText_->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    ssoWaitText_->setPalette(pal);
    ssoWaitText_->setAlignment(Qt::AlignCenter);
    wait->addWidget(ssoWaitText_);
    wait->addStretch(1);
    // A child hidden explicitly stays hidden when its parent is shown, so the wait does not appear
    // with the form; refresh() shows it once ssoWaiting_ is set.
    ssoWait_->hide();
    cell->addWidget(ssoWait_, 0, 0);
    column->addWidget(stack);
    column->addWidget(Spacing::vertical(kGap, form));
    // "Cancel" while a single sign-on runs, "Login with a password" otherwise:
    // either way to the password form, ending the polling.
    ssoLink_ = new QNButton(QString(), QNButtonType::link, [this] { leaveSso(); }, form);
    ssoLink_->setObjectName(QStringLiteral("ssoBackLink"));
    ssoLink_->setButtonHeight(24);
    column->addWidget(ssoLink_, 0, Qt::AlignHCenter);
    return form;
}

// The field and the OK button lead to the same handler through submit(). The link back calls
// leaveSecondFactor(), which has its own loading check, because Escape reaches it too.
QWidget* AuthCard::buildMfaForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("mfaForm"));
    auto* column = formColumn(form);
    mfaText_ = formText(form);
    mfaText_->setObjectName(QStringLiteral("mfaText"));
    column->addWidget(mfaText_);
    column->addWidget(Spacing::vertical(kGap, form));
    codeInput_ = new QNInput(QNInputType::text, QString(), code_, form);
    codeInput_->setObjectName(QStringLiteral("codeInput"));
    codeInput_->setSubmitAction([this] { submit(&AuthCard::_handleResponseMFA); });
    column->addWidget(codeInput_);
    column->addWidget(Spacing::vertical(22, form));
    mfaOk_ = new QNButton(QString(), QNButtonType::primary, [this] { submit(&AuthCard::_handleResponseMFA); }, form);
    mfaOk_->setObjectName(QStringLiteral("mfaOkButton"));
    mfaOk_->setFillWidth(true);
    column->addWidget(mfaOk_);
    column->addWidget(Spacing::vertical(kGap, form));
    mfaBack_ = new QNButton(QString(), QNButtonType::link, [this] { leaveSecondFactor(); }, form);
    mfaBack_->setObjectName(QStringLiteral("mfaBackLink"));
    mfaBack_->setButtonHeight(24);
    column->addWidget(mfaBack_, 0, Qt::AlignHCenter);
    return form;
}

// Derives the widgets from form_, loading_, error_, ssoWaiting_ and the current language, and
// changes none of these. It can therefore run at any time and repeatedly; a repeat with the same
// state leaves the caret where it is. A new text or state belongs here, otherwise a language
// change or a form switch would leave it stale.
void AuthCard::refresh() {
    const auto& lp = t().landing_page;
    emailInput_->setLabel(lp.your_email);
    setAccessibleNameQuietly(emailInput_, lp.your_email);
    setAccessibleNameQuietly(emailInput_->lineEdit(), lp.your_email);
    passwordInput_->setLabel(lp.password);
    setAccessibleNameQuietly(passwordInput_, lp.password);
    setAccessibleNameQuietly(passwordInput_->lineEdit(), lp.password);
    loginButton_->setText(lp.login);
    setAccessibleNameQuietly(loginButton_, lp.login);
    signUp_->setText(lp.sign_up);
    setAccessibleNameQuietly(signUp_, lp.sign_up);
    forgot_->setText(lp.forgot_your_password);
    setAccessibleNameQuietly(forgot_, lp.forgot_your_password);
    useSso_->setText(lp.use_single_signon);
    setAccessibleNameQuietly(useSso_, lp.use_single_signon);

    ssoTitle_->setText(lp.sso.login_with_saml_sso);
    ssoEmailInput_->setLabel(lp.sso.enter_email);
    setAccessibleNameQuietly(ssoEmailInput_, lp.sso.enter_email);
    setAccessibleNameQuietly(ssoEmailInput_->lineEdit(), lp.sso.enter_email);
    ssoLoginButton_->setText(lp.login);
    setAccessibleNameQuietly(ssoLoginButton_, lp.login);
    ssoWaitText_->setText(lp.sso.finish_signing_in_in_your_browser);
    setAccessibleNameQuietly(ssoSpinner_, lp.sso.finish_signing_in_in_your_browser);
    // Follows loading_ rather than ssoWaiting_, so Cancel is offered from the moment the attempt
    // starts, before the browser has opened.
    const QString ssoLinkText = loading_ ? t().common.cancel : lp.sso.login_with_a_password;
    ssoLink_->setText(ssoLinkText);
    setAccessibleNameQuietly(ssoLink_, ssoLinkText);

    mfaText_->setText(lp.mfa.please_enter_the_code_generated_by_your_authenticator_a);
    codeInput_->setLabel(lp.mfa.enter_6digit_code);
    setAccessibleNameQuietly(codeInput_, lp.mfa.enter_6digit_code);
    setAccessibleNameQuietly(codeInput_->lineEdit(), lp.mfa.enter_6digit_code);
    mfaOk_->setText(t().common.ok);
    setAccessibleNameQuietly(mfaOk_, t().common.ok);
    mfaBack_->setText(lp.mfa.back_to_signin);
    setAccessibleNameQuietly(mfaBack_, lp.mfa.back_to_signin);
    // The code on its way decides; going back under it would hide its answer.
    mfaBack_->setEnabled(!loading_);

    // All three buttons share one flag because submit() admits one handler at a time, whichever
    // form it came from.
    loginButton_->setLoading(loading_);
    ssoLoginButton_->setLoading(loading_);
    mfaOk_->setLoading(loading_);

    errorLine_->setText(error_.value_or(QString()));
    setAccessibleNameQuietly(errorLine_, error_.value_or(QString()));

    // Waiting for the browser: the wait is shown first, so focus leaving the
    // hidden field stays inside the card.
    const bool focusInEntry = ssoEntry_->isAncestorOf(QApplication::focusWidget());
    // focusInEntry has to be read before these two lines: hiding the page that holds the focused
    // widget moves the focus away, and the test would then be false. The focus goes to the link,
    // which reads Cancel during the wait.
    ssoWait_->setVisible(ssoWaiting_);
    ssoEntry_->setVisible(!ssoWaiting_);
    if (ssoWaiting_ && focusInEntry) ssoLink_->setFocus(Qt::OtherFocusReason);

    // The new form is shown before the old one hides, so focus leaving a
    // hidden field stays inside the card.
    const std::array forms{std::pair{passwordForm_, LoginState::password}, std::pair{ssoForm_, LoginState::sso},
                           std::pair{mfaForm_, LoginState::mfa}};
    for (const auto& [form, state] : forms)
        if (state == form_) form->show();
    for (const auto& [form, state] : forms)
        if (state != form_) form->hide();
    // A form that comes in takes the caret in its first field.
    if (shownForm_ != form_) {
        // Recorded before the caret moves, so later refreshes of the same form, for a new error or
        // loading state, don't pull the focus back to the first field.
        shownForm_ = form_;
        // Before the first show nothing is focused here; showEvent() does it then for whichever
        // form is current.
        if (focusedOnce_) focusFirstInput();
    }
}

// An empty optional clears the line. The error is stored in error_ rather than written to the
// label, so the next refresh() keeps it.
void AuthCard::setError(std::optional<QString> text) {
    error_ = std::move(text);
    refresh();
}

void AuthCard::clearErrorOnTyping() {
    for (QNTextController* field : {email_, password_, code_})
        connect(field, &QNTextController::textChanged, this, [this] {
            // Without this test each keystroke would run a full refresh(); with it, only the first
            // change after an error does.
            if (error_) setError(std::nullopt);
        });
}

// The handler runs inside this call up to its first co_await, by which time it has set loading_. A
// second click or Enter therefore finds the flag set and is dropped.
void AuthCard::submit(QCoro::Task<void> (AuthCard::*handler)()) {
    if (loading_) return;
    detach((this->*handler)(), "sign-in");
}

AuthCard::~AuthCard() {
    // The flag limits the cancel to an attempt this card started and has not finished, so closing
    // an idle card leaves the provider alone.
    if (ssoRunning_) state_.auth().cancelSingleSignOn();
}

// Serves both as Cancel and as the plain way back, so it also runs when no attempt is under way.
// The fields are settled before the provider is told: if the cancel resumes the waiting handler at
// once, that handler sees the cancelled outcome and returns without undoing them.
void AuthCard::leaveSso() {
    form_ = LoginState::password;
    loading_ = false;
    ssoRunning_ = false;
    ssoWaiting_ = false;
    error_.reset();
    state_.auth().cancelSingleSignOn();
    refresh();
}

// Ends the loading state and leaves form_ alone; the card neither hides nor closes itself here.
void AuthCard::signedIn() {
    loading_ = false;
    error_.reset();
    refresh();
}

// Reached from the password and the single sign-on handler alike, hence the reset of ssoWaiting_,
// which matters only for the latter. Changing form_ makes refresh() put the caret in the code
// field.
void AuthCard::askSecondFactor() {
    loading_ = false;
    form_ = LoginState::mfa;
    ssoWaiting_ = false;
    error_.reset();
    refresh();
}

// The email is trimmed, since a pasted address often brings spaces, but the password goes out
// exactly as typed because spaces may be part of it.
QCoro::Task<void> AuthCard::_handleLogin() {
    QPointer<AuthCard> self(this);
    loading_ = true;
    error_.reset();
    refresh();
    const SignInOutcome outcome = co_await state_.auth().signIn(email_->text().trimmed(), password_->text());
    // The coroutine can outlive the card, so nothing that uses a member may stand between the
    // co_await and this check.
    if (!self) co_return;
    switch (outcome.kind) {
    case SignInOutcome::Kind::signedIn: signedIn(); break;
    case SignInOutcome::Kind::secondFactor: askSecondFactor(); break;
    case SignInOutcome::Kind::refused:
        loading_ = false;
        // A refusal shows the message carried by the outcome, unlike the single sign-on and code
        // handlers, which choose their own text by error code.
        setError(outcome.message);
        break;
    case SignInOutcome::Kind::failed:
    case SignInOutcome::Kind::cancelled:
        // Not an account answer: the form must not stay inert.
        loading_ = false;
        setError(t().error.unknown_error_please_try_again);
        break;
    }
}

// Has two stages for the user: loading_ covers the whole attempt, while ssoWaiting_ begins once
// the browser has been opened. The email is read once at the start, so later edits do not affect a
// running attempt.
QCoro::Task<void> AuthCard::_handleSSOLogin() {
    QPointer<AuthCard> self(this);
    loading_ = true;
    // Set before the wait so that the destructor knows there is an attempt to cancel.
    ssoRunning_ = true;
    // A new attempt starts clean: the last one's error no longer applies.
    error_.reset();
    refresh();
    // Named, not temporaries of the co_await expression: GCC 12 may destroy
    // such a temporary twice, and a QPointer inside it then drops its weak
    // reference twice.
    const QString email = ssoEmail_->text().trimmed();
    // Holds the QPointer and not the raw card, since it may be called after the card is gone. The
    // address is then still opened, but the card's state is left untouched.
    const std::function<void(const QString&)> browserOpened = [self](const QString& url) {
        openUrl(url);
        if (!self) return;
        self->ssoWaiting_ = true;
        self->refresh();
    };
    const SignInOutcome outcome = co_await state_.auth().signInWithSSO(email, browserOpened);
    // A cancelled or replaced attempt has nothing more to say: a newer run
    // (or the user leaving the form) owns the flags now.
    if (!self || outcome.kind == SignInOutcome::Kind::cancelled) co_return;
    const auto& sso = t().landing_page.sso;
    switch (outcome.kind) {
    case SignInOutcome::Kind::signedIn: signedIn(); break;
    case SignInOutcome::Kind::secondFactor: askSecondFactor(); break;
    case SignInOutcome::Kind::refused:
        // Two codes have a text of their own; another refusal gets the same general text as a
        // failed attempt.
        switch (outcome.error) {
        case QuarnelAPIError::ERR_SSO_NOT_CONFIGURED: error_ = sso.your_email_is_not_configured_to_use_sso; break;
        case QuarnelAPIError::ERR_SSO_SESSION_INVALID: error_ = sso.session_expired_please_login_again; break;
        default: error_ = sso.unknown_response_please_login_again; break;
        }
        break;
    case SignInOutcome::Kind::failed:
    case SignInOutcome::Kind::cancelled: error_ = sso.unknown_response_please_login_again; break;
    }
    // Runs for success and second factor as well as for errors, and clears ssoRunning_ so that the
    // destructor no longer cancels a finished attempt. It does not touch form_: after
    // askSecondFactor() the code form stays.
    loading_ = false;
    ssoRunning_ = false;
    ssoWaiting_ = false;
    refresh();
}

// Escape is accepted on the code form even while a code is being checked, when leaveSecondFactor()
// does nothing. Otherwise the key would travel on to the parent widget. On the other forms the
// base class handles it.
void AuthCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && form_ == LoginState::mfa) {
        event->accept();
        leaveSecondFactor();
        return;
    }
    QNCard::keyPressEvent(event);
}

// Tells the provider to drop the pending factor before the form changes, and empties the code so
// that an old one isn't waiting at the next sign-in. The email and password stay as typed.
void AuthCard::leaveSecondFactor() {
    if (loading_ || form_ != LoginState::mfa) return;
    state_.auth().cancelSecondFactor();
    code_->clear();
    form_ = LoginState::password;
    setError(std::nullopt);
}

// The fields are emptied before the error is set because a change in their text clears a shown
// error; in the other order the message could vanish at once. The email stays, so only the
// password has to be typed again.
void AuthCard::showRelogin() {
    state_.auth().cancelSecondFactor();
    password_->clear();
    code_->clear();
    loading_ = false;
    form_ = LoginState::password;
    setError(t().landing_page.mfa.please_login_again);
}

// A wrong code is the one failure that can be retried in place: the code form stays, with the
// typed code still in it. Any other outcome but success, a cancelled or failed one included, sends
// the user back to the password form through showRelogin().
QCoro::Task<void> AuthCard::_handleResponseMFA() {
    QPointer<AuthCard> self(this);
    loading_ = true;
    error_.reset();
    refresh();
    const SignInOutcome outcome = co_await state_.auth().answerSecondFactor(code_->text().trimmed());
    if (!self) co_return;
    if (outcome.kind == SignInOutcome::Kind::signedIn) {
        signedIn();
    } else if (outcome.kind == SignInOutcome::Kind::refused && outcome.error == QuarnelAPIError::ERR_MFA_INVALID) {
        loading_ = false;
        setError(t().landing_page.mfa.invalid_code_please_try_again);
    } else {
        showRelogin();
    }
}

}  // namespace quarnel

#include "moc_auth_card.cpp"
