#pragma once

#include <QWidget>

namespace quarnel {

class LandingPageLayout;

// The start-up screen: a spinner while booting, or the reason start-up
// cannot proceed ("Error: " and the pre-boot error).
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget* parent = nullptr);

    // The shown error line, or an empty text while the spinner shows.
    QString errorText() const;

public Q_SLOTS:
    void rebuild();

private:
    LandingPageLayout* layout_;
    bool showingError_ = false;
    QString shownText_;
};

}  // namespace quarnel
