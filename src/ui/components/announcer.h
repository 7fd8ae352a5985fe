#pragma once

#include <QString>

class QWidget;

namespace quarnel {

enum class AnnounceUrgency {
    polite,     // a status that changed: said once the reader is free
    assertive,  // an error or an alert: said at once
};

// Has a screen reader say `text` without moving focus: a route's new status,
// a sign-in error, an alert. On Windows a UI Automation notification of
// `context`'s window; elsewhere (AT-SPI) an object of the window with the
// notification role that appears with `text` as its name, which is what
// Orca speaks. Nothing happens while the window is hidden.
void announce(QWidget* context, const QString& text, AnnounceUrgency urgency = AnnounceUrgency::polite);

}  // namespace quarnel
