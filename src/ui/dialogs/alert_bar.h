#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

namespace quarnel {

class QNButton;
class QNMessageLabel;

// The window's alert bar: one message at the bottom with an "OK" action that
// hides it. A new alert replaces the one shown; each hides itself after the
// display time.
class AlertBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDisplayTime{4000};

    explicit AlertBar(QWidget* window);

    // Shows `message` once the current frame has been drawn.
    void showMessage(const QString& message);
    void dismiss();

    QString message() const;
    bool isShowing() const { return isVisible(); }
    QNButton* okButton() const { return ok_; }

    void setDisplayTime(std::chrono::milliseconds time) { displayTime_ = time; }

    // Keeps the bar at the bottom of the window.
    void place();

Q_SIGNALS:
    void shown(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present(const QString& message);

    QNMessageLabel* text_;
    QNButton* ok_;
    QTimer hideTimer_;
    std::chrono::milliseconds displayTime_ = kDefaultDisplayTime;
};

}  // namespace quarnel
