#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace quarnel {

class AlertBar;

// The dialog stack of one window: every dialog sits on its own barrier layer
// over the window's content. A click on the barrier (outside the dialog), the
// frame's close control or Escape closes the topmost dialog. Keyboard focus stays inside the topmost
// dialog while one is open.
class DialogHost : public QWidget {
    Q_OBJECT
public:
    // The host of `context`'s window, created on first use.
    static DialogHost* of(QWidget* context);

    void push(QWidget* dialog);
    void closeTopmost();
    void closeAll();
    int count() const { return static_cast<int>(layers_.size()); }
    // The topmost dialog, or nothing.
    QWidget* topmost() const;

    AlertBar* alertBar() const { return alertBar_; }

    static constexpr QRgb kBarrierColor = 0x8A000000;

Q_SIGNALS:
    void dialogsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogHost(QWidget* window);
    void fitToWindow();
    void onFocusChanged(QWidget* old, QWidget* now);
    void focusInto(QWidget* layer);

    struct Layer {
        QPointer<QWidget> layer;
        QPointer<QWidget> dialog;
        QPointer<QWidget> previousFocus;
    };
    std::vector<Layer> layers_;
    AlertBar* alertBar_;
};

}  // namespace quarnel
