#pragma once

#include "state/route_outcome.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quarnel {

// What the user is told of a Connect or Disconnect that did not go through;
// none when there is nothing to say (sent, a press already in flight,
// closing, or a failure only logged, as the privacy route's are).
std::optional<QString> routeAlertText(const RouteOutcome& outcome);

// Where a view's alerts go: the alert bar of a widget's window. Kept by views
// whose operations may outlast them; the tray and the command line add their
// own places.
class WidgetViewContext {
public:
    explicit WidgetViewContext(QWidget* widget) : widget_(widget) {}
    virtual ~WidgetViewContext() = default;

    virtual void showAlert(const QString& message);
    // The outcome's alert, if it has one.
    void show(const RouteOutcome& outcome);

    QWidget* widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};

}  // namespace quarnel
