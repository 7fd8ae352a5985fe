#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quarnel {

// The supported locales, in the order the language dialog lists them. Each is a bare
// language (no script or country). `en` is the base locale and the fallback.
enum class AppLocale { en, de, es, fr, it };

inline constexpr std::array<AppLocale, 5> kAppLocales = {
    AppLocale::en, AppLocale::de, AppLocale::es, AppLocale::fr, AppLocale::it};

// The two-letter language code ("en", "de", ...).
QString languageCode(AppLocale locale);

// The locale whose language code is exactly `code`, if any.
std::optional<AppLocale> appLocaleForLanguageCode(QStringView code);

// The name of a language in that language ("Deutsch"); an unknown code is shown as is.
QString localeDisplayName(const QString& languageCode);
QString localeDisplayName(AppLocale locale);

}  // namespace quarnel
