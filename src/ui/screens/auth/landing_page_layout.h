#pragma once

#include <QWidget>

namespace quarnel {

class LayoutCentered;

// The frame of the start-up and sign-in screens: the background picture, the
// logo, "Become Veiled", the content, and the footer with the version and the
// "Change language" link.
class LandingPageLayout : public QWidget {
    Q_OBJECT
public:
    explicit LandingPageLayout(QWidget* content, QWidget* parent = nullptr);

    // Replaces (and deletes) the content.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    LayoutCentered* frame() const { return frame_; }

    // "Version {version}", or "..." in place of an unknown version.
    static QString footerText();

private:
    LayoutCentered* frame_;
    QWidget* column_;
    QWidget* content_ = nullptr;
};

}  // namespace quarnel
