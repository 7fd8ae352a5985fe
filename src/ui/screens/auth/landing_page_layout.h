#pragma once

#include <QWidget>

class QScrollArea;

namespace quarnel {

class AppState;

class LayoutCentered;

// The frame of the start-up and sign-in screens: the background picture, the
// logo, "Become Veiled", the content, and the footer with the version and the
// "Change language" link. The content is centred, at most kContentWidth wide
// and as tall as it needs at that width; a window too short for the column
// scrolls it.
class LandingPageLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 445;

    explicit LandingPageLayout(AppState& state, QWidget* content, QWidget* parent = nullptr);

    // Replaces (and deletes) the content.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    LayoutCentered* frame() const { return frame_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // "Version {version}", or "..." in place of an unknown version.
    QString footerText() const;

private:
    LayoutCentered* frame_;
    QScrollArea* scroll_;
    QWidget* column_;
    QWidget* slot_ = nullptr;  // holds the content, centred
    QWidget* content_ = nullptr;
    AppState& state_;
};

}  // namespace quarnel
