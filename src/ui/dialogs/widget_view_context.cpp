#include "ui/dialogs/widget_view_context.h"

#include "ui/dialogs/dialogs.h"

namespace quarnel {

void WidgetViewContext::showAlert(const QString& message) {
    if (widget_) quarnel::showAlert(widget_, message);
}

int WidgetViewContext::viewWidth() const { return widget_ ? widget_->window()->width() : 0; }

void WidgetViewContext::resizeWindow(int width, int height) {
    if (widget_) widget_->window()->resize(width, height);
}

}  // namespace quarnel
