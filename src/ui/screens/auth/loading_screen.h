#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>

namespace quarnel {

class AppState;

class LandingPageLayout;
class QNCard;
class QNLoadingIcon;
class QNMessageLabel;

// The start-up screen: a spinner while booting ("Restarting the service..."
// under it while a restart the user asked for is awaited), or the reason
// start-up cannot proceed ("Error: " and the pre-boot error), with a calm
// line under it while the application tries again by itself (the seconds to
// the next try, or that it is trying).
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreen(AppState& state, QWidget* parent = nullptr);

    static constexpr int kCardWidth = 445;

    // The shown error line, or an empty text while the spinner shows.
    QString errorText() const;
    // The calm line under the spinner, or an empty text.
    QString waitText() const;
    // The line under the error saying that the application tries again, or an empty text.
    QString reconnectLine() const;

private:
    void refresh();

    LandingPageLayout* layout_;
    QNLoadingIcon* spinner_;
    QWidget* restartGap_;
    QNMessageLabel* restarting_;
    QNCard* errorCard_;
    QNMessageLabel* error_;
    QWidget* reconnectGap_;
    QNMessageLabel* reconnect_;
    // Counts the seconds down while a try is scheduled.
    QTimer tick_;
    // The error shown before a try began: a reboot empties it without a
    // word, and the try should not flash the spinner in its place.
    std::optional<QString> lastError_;
    AppState& state_;
};

}  // namespace quarnel
