#pragma once

#include "i18n/app_locale.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace quarnel {

struct AppLocaleUtils {
    // The five locales in enumeration order, language only.
    static QList<QLocale> supportedLocales();

    // The supported locale matching a raw locale text such as "de", "fr_CA" or
    // "de-Latn-DE": a lower-case language code of two or three letters, optionally a
    // four-letter script, optionally a country (two upper-case letters or three
    // digits), separated by '_' or '-'. Anything else, or an unsupported language,
    // gives `en`.
    static AppLocale matchLocale(QStringView raw);

    // The raw locale text of a system locale: language, script and country codes
    // joined by '_' ("fr_Latn_CA"); parts the locale leaves open are omitted.
    static QString rawLocaleText(const QLocale& locale);

    // The supported locale that best matches the operating system's locale.
    static AppLocale findDeviceLocale();
    static AppLocale findDeviceLocale(const QLocale& device);

    // The language code to apply at start: the stored one when present (an empty
    // text counts as none), else the device locale's. Nothing is stored back.
    static QString startupLanguageCode(const std::optional<QString>& storedLanguage,
                                       const QLocale& device);
};

}  // namespace quarnel
