#pragma once

#include "state/view_hooks.h"

#include <QPointer>
#include <QWidget>

namespace quarnel {

// ViewContext over a widget: the alert bar of its window, its width, and the
// window's size. A screen keeps one as a member and passes it to state
// operations.
class WidgetViewContext : public ViewContext {
public:
    explicit WidgetViewContext(QWidget* widget) : widget_(widget) {}

    void showAlert(const QString& message) override;
    int viewWidth() const override;
    void resizeWindow(int width, int height) override;

    QWidget* widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};

}  // namespace quarnel
