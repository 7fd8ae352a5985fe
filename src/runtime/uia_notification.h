#pragma once

namespace quarnel {

// How a UI Automation client (a screen reader) should treat a notification.
enum class UiaUrgency {
    polite,     // said when the reader is free; a newer one replaces one not yet said
    assertive,  // said at once, each one
};

// Raises a UI Automation notification event (UiaRaiseNotificationEvent) on
// the host provider of window `hwnd` with `text`; `activity` groups
// notifications of one kind. False when UI Automation offers no
// notifications (before Windows 10 1709, or no client listening) or the
// call failed. Windows only; elsewhere it does nothing and says false.
bool raiseUiaNotification(void* hwnd, const wchar_t* text, const wchar_t* activity, UiaUrgency urgency);

}  // namespace quarnel
