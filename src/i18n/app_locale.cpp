/*
 * Links each supported locale to its language code and its own-language name. Lookups by code go
 * through languageCode(), so the codes are written in one place.
 */
#include "i18n/app_locale.h"

namespace quarnel {

QString languageCode(AppLocale locale) {
    switch (locale) {
    case AppLocale::en: return QStringLiteral("en");
    case AppLocale::de: return QStringLiteral("de");
    case AppLocale::es: return QStringLiteral("es");
    case AppLocale::fr: return QStringLiteral("fr");
    case AppLocale::it: return QStringLiteral("it");
    }
    // Reached only by a value outside the enum. Leaving out a default label lets compilers warn
    // when a new locale has no case.
    return QStringLiteral("en");
}

// The match is exact, so "DE" and "de_AT" find nothing. A locale missing from kAppLocales is never
// found.
std::optional<AppLocale> appLocaleForLanguageCode(QStringView code) {
    for (AppLocale locale : kAppLocales) {
        if (code == languageCode(locale)) return locale;
    }
    return std::nullopt;
}

QString localeDisplayName(const QString& code) {
    const std::optional<AppLocale> locale = appLocaleForLanguageCode(code);
    if (!locale) return code;
    switch (*locale) {
    case AppLocale::en: return QStringLiteral("English");
    case AppLocale::de: return QStringLiteral("Deutsch");
    case AppLocale::es: return QStringLiteral("Español");
    case AppLocale::fr: return QStringLiteral("Français");
    case AppLocale::it: return QStringLiteral("Italiano");
    }
    return code;
}

QString localeDisplayName(AppLocale locale) { return localeDisplayName(languageCode(locale)); }

}  // namespace quarnel
