#include "ui/screens/veiled_access/focus_parking.h"

namespace quarnel {

void FocusParking::setEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    if (!enabled && control->isEnabled() && control->hasFocus() && holder_) {
        // Before disabling: Qt would pass focus on, and a scroll area would
        // scroll to where it lands.
        holder_->setFocus(Qt::OtherFocusReason);
        parked_ = control;
    }
    control->setEnabled(enabled);
    if (enabled && parked_ == control) {
        if (holder_ && holder_->hasFocus()) control->setFocus(Qt::OtherFocusReason);
        parked_ = nullptr;
    }
}

}  // namespace quarnel
