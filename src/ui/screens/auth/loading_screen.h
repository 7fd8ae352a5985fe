#pragma once

#include <QWidget>

namespace quarnel {

class AppState;

class LandingPageLayout;
class QNCard;
class QNLoadingIcon;
class QNMessageLabel;

// The start-up screen: a spinner while booting ("Restarting the service..."
// under it while a restart the user asked for is awaited), or the reason
// start-up cannot proceed ("Error: " and the pre-boot error).
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreen(AppState& state, QWidget* parent = nullptr);

    static constexpr int kCardWidth = 445;

    // The shown error line, or an empty text while the spinner shows.
    QString errorText() const;
    // The calm line under the spinner, or an empty text.
    QString waitText() const;

private:
    void refresh();

    LandingPageLayout* layout_;
    QNLoadingIcon* spinner_;
    QWidget* restartGap_;
    QNMessageLabel* restarting_;
    QNCard* errorCard_;
    QNMessageLabel* error_;
    AppState& state_;
};

}  // namespace quarnel
