#pragma once

#include <QWidget>

namespace quarnel {

class LandingPageLayout;
class QNCard;
class QNErrorText;
class QNLoadingIcon;

// The start-up screen: a spinner while booting, or the reason start-up
// cannot proceed ("Error: " and the pre-boot error).
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget* parent = nullptr);

    // The shown error line, or an empty text while the spinner shows.
    QString errorText() const;

private:
    void refresh();

    LandingPageLayout* layout_;
    QNLoadingIcon* spinner_;
    QNCard* errorCard_;
    QNErrorText* error_;
};

}  // namespace quarnel
