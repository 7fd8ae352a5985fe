#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;

namespace quarnel {

class AppState;

class QNButton;
class QNMessageLabel;

// Opens the service log / bug-report dialog over the window holding `context`.
void showLogsDialog(AppState& state, QWidget* context);

// The dialog's body: copies the service's log to the clipboard and opens a
// prepared bug-report mail. The log itself is held, not displayed, so a large
// log costs the view nothing. Copying confirms only a log that arrived; a log
// that could not be read is said so, with Retry. Without a mail program the
// address is shown with its own copy action, which says when it takes the
// place of the log copied before.
class LogsDialogContent : public QWidget {
    Q_OBJECT
public:
    enum class LogState { loading, loaded, failed };

    explicit LogsDialogContent(AppState& state, QWidget* parent = nullptr);

    LogState logState() const { return logState_; }
    const QString& logContent() const { return logContent_; }
    const QString& logPlatform() const { return logPlatform_; }
    // The bug-report link for the current platform description.
    QString mailLink() const;

    QNButton* copyButton() const { return copy_; }
    QNButton* mailButton() const { return mail_; }
    // "The log could not be loaded." and Retry, shown after a failed read.
    QWidget* failureRow() const { return failure_; }
    QNButton* retryButton() const { return retry_; }
    // The support address and "Copy address", shown when no mail program opened.
    QWidget* mailFallback() const { return fallback_; }
    QNMessageLabel* mailFallbackText() const { return fallbackText_; }
    QNButton* copyAddressButton() const { return copyAddress_; }
    QScrollArea* scrollArea() const { return scroll_; }

Q_SIGNALS:
    // The log has arrived and is held.
    void logLoaded();
    // The log could not be read.
    void logFailed();

private:
    void load();
    void refresh();
    void copyLog();
    void sendMail();
    void copyAddress();
    void scrollToEnd();

    LogState logState_ = LogState::loading;
    QString logContent_;
    QString logPlatform_;
    // The log went to the clipboard from here: copying the address replaces it.
    bool logOnClipboard_ = false;
    QScrollArea* scroll_;
    QNButton* copy_;
    QWidget* failure_;
    QNMessageLabel* failureText_;
    QNButton* retry_;
    QNButton* mail_;
    QWidget* fallback_;
    QNMessageLabel* fallbackText_;
    QNButton* copyAddress_;
    AppState& state_;
};

}  // namespace quarnel
