#pragma once

#include "runtime/desktop/single_instance.h"

namespace quarnel {

class AppState;

class MyApp;

// What the running instance does for another start: the tray's entries, with
// the same rules (the privacy screen's operation for Connect and Disconnect,
// the window's close sequence for Quit). A refusal or an alert of the
// operation becomes an ERR reply.
SingleInstance::Handler instanceCommandHandler(AppState& state, MyApp* window);

}  // namespace quarnel
