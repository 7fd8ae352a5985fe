#pragma once

// The start that window tests against quarneld-sim share.

#include "i18n/locale_settings.h"
#include "state/app_state.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace quarnel::test {

// English and the kit's look.
inline void startWindowTest() {
    QuarnelPreferences::init();
    LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
    applyAppTheme(*qApp);
}

// The state of one window, fresh: a lost link is booted again after 250 ms
// rather than 5 s, so that the tests need not wait.
inline std::unique_ptr<AppState> makeWindowState() {
    auto state = std::make_unique<AppState>();
    QuarnelApplication* application = &state->application();
    // The timer goes with the application: none fires into a state destroyed meanwhile.
    application->setScheduler([application](std::chrono::milliseconds, std::function<void()> fn) {
        QTimer::singleShot(250, application, std::move(fn));
    });
    return state;
}

}  // namespace quarnel::test
