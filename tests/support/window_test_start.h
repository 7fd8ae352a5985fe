#pragma once

// The start that window tests against quarneld-sim share.

#include "i18n/locale_settings.h"
#include "state/quarnel_application.h"
#include "state/quarnel_preferences.h"
#include "ui/components/app_theme.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quarnel::test {

// English, the kit's look, and a lost link booted again after 250 ms rather
// than 5 s, so that the tests need not wait.
inline void startWindowTest() {
    QuarnelPreferences::init();
    LocaleSettings::instance().setLocaleRaw(QStringLiteral("en"));
    applyAppTheme(*qApp);
    QuarnelApplication::instance().setScheduler(
        [](std::chrono::milliseconds, std::function<void()> fn) { QTimer::singleShot(250, std::move(fn)); });
}

}  // namespace quarnel::test
