#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;

namespace quarnel {

class AppState;

class QNButton;

// Opens the service log / bug-report dialog over the window holding `context`.
void showLogsDialog(AppState& state, QWidget* context);

// The dialog's body: copies the service's log to the clipboard and opens a
// prepared bug-report mail. The log itself is held, not displayed, so a large
// log costs the view nothing.
class LogsDialogContent : public QWidget {
    Q_OBJECT
public:
    explicit LogsDialogContent(AppState& state, QWidget* parent = nullptr);

    const QString& logContent() const { return logContent_; }
    const QString& logPlatform() const { return logPlatform_; }
    // The bug-report link for the current platform description.
    QString mailLink() const;

    QNButton* copyButton() const { return copy_; }
    QNButton* mailButton() const { return mail_; }
    QScrollArea* scrollArea() const { return scroll_; }

Q_SIGNALS:
    // The log has arrived and is held.
    void logLoaded();

private:
    void load();
    void scrollToEnd();

    QString logContent_;
    QString logPlatform_;
    QScrollArea* scroll_;
    QNButton* copy_;
    QNButton* mail_;
    AppState& state_;
};

}  // namespace quarnel
