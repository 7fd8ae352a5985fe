#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QBoxLayout;

namespace quarnel {

class QNButton;
class QNMessageLabel;

// A second action beside "OK", such as copying what the alert names.
struct AlertAction {
    QString label;
    std::function<void()> run;
};

// The window's alert bar: one message at the bottom with an "OK" action that
// hides it. A new alert replaces the one shown; each hides itself after the
// display time, except one that asks the user to act (it has an action):
// that one stays until dismissed or replaced.
class AlertBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDisplayTime{4000};
    static constexpr std::chrono::milliseconds kConfirmationTime{2000};

    explicit AlertBar(QWidget* window);

    // Shows `message` once the current frame has been drawn.
    void showMessage(const QString& message);
    // The same with `action` before "OK"; the message then takes the bar's
    // whole width, with the actions below it.
    void showMessage(const QString& message, AlertAction action);
    // A short confirmation of what the user just did ("Copied to clipboard"):
    // replaces the alert shown and hides itself sooner.
    void showConfirmation(const QString& message);
    void dismiss();

    QString message() const;
    bool isShowing() const { return isVisible(); }
    QNButton* okButton() const { return ok_; }
    // The alert's own action; hidden when it has none.
    QNButton* actionButton() const { return action_; }
    // Whether the shown alert hides itself.
    bool hidesItself() const { return hideTimer_.isActive(); }

    void setDisplayTime(std::chrono::milliseconds time) { displayTime_ = time; }

    // Keeps the bar at the bottom of the window.
    void place();

Q_SIGNALS:
    void shown(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present(const QString& message, std::optional<AlertAction> action,
                 std::optional<std::chrono::milliseconds> displayTime);

    QBoxLayout* layout_;
    QNMessageLabel* text_;
    QWidget* actions_;
    QNButton* action_;
    QNButton* ok_;
    QTimer hideTimer_;
    std::chrono::milliseconds displayTime_ = kDefaultDisplayTime;
};

// The alert bar of `context`'s window, like showAlert (dialogs.h):
// a short confirmation ("Copied to clipboard") of what the user just did,
void showConfirmation(QWidget* context, const QString& message);
// and an alert with an action before "OK", which stays until dismissed.
void showAlertWithAction(QWidget* context, const QString& message, AlertAction action);

}  // namespace quarnel
