/*
 * Offers the app's languages in a selection dialog with the current one marked, then applies and
 * stores the choice.
 */
#include "ui/dialogs/dialogs.h"

#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "runtime/logger.h"
#include "state/quarnel_preferences.h"

#include <QWidget>

namespace quarnel {

void showChangeLanguageDialog(QWidget* context) {
    QStringList names;
    int selected = -1;
    const AppLocale current = LocaleSettings::instance().currentLocale();
    // Rows are added in the order of kAppLocales, so a row's index is also the locale's index when
    // the choice comes back. If no code matches, selected stays -1.
    for (std::size_t i = 0; i < kAppLocales.size(); ++i) {
        names << localeDisplayName(languageCode(kAppLocales[i]));
        if (languageCode(kAppLocales[i]) == languageCode(current)) selected = static_cast<int>(i);
    }
    // Every view follows the language through its bindState.
    showSelectDialog(
        context,
        [](int index) {
            const QString code = languageCode(kAppLocales[static_cast<std::size_t>(index)]);
            logger().i(QStringLiteral("Change language: ") + code);
            // Switches the running interface; the next line stores the same code as the
            // preference.
            LocaleSettings::instance().setLocaleRaw(code);
            QuarnelPreferences::setLanguage(code);
        },
        names, t().common.change_language, selected);
}

}  // namespace quarnel
