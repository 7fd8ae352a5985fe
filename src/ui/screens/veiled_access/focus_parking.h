#pragma once

#include <QPointer>
#include <QWidget>

namespace quarnel {

// Keeps keyboard focus on the screen while a focused control is disabled for
// a while (a route that is stopping, settings locked while connected).
//
// Qt would move focus to the next control, where the next key press does
// something else. Instead focus waits on a holder that reacts to no key, and
// goes back to the control when it is enabled again, unless the user has moved
// on meanwhile.
class FocusParking {
public:
    // `holder` takes the waiting focus; it is given no tab stop.
    explicit FocusParking(QWidget* holder) : holder_(holder) {}

    // Enables or disables `control`, parking or returning focus as needed.
    void setEnabled(QWidget* control, bool enabled);

    QWidget* parked() const { return parked_; }

private:
    QPointer<QWidget> holder_;
    QPointer<QWidget> parked_;
};

}  // namespace quarnel
