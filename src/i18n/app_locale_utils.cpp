/*
 * Chooses the language for startup: a stored choice wins, otherwise the device locale is written
 * as text, split into parts and matched to a supported locale. Text that is malformed or names an
 * unsupported language ends in English.
 */
#include "i18n/app_locale_utils.h"

#include <QList>

#include <algorithm>

namespace quarnel {

QList<QLocale> AppLocaleUtils::supportedLocales() {
    QList<QLocale> locales;
    for (AppLocale locale : kAppLocales) locales.append(QLocale(languageCode(locale)));
    return locales;
}

namespace {

// An empty part passes, so callers check the size first.
bool allOf(QStringView part, bool (*test)(char16_t)) {
    return std::all_of(part.begin(), part.end(), [test](QChar c) { return test(c.unicode()); });
}
// These tests cover ASCII only; an accented letter makes a part invalid.
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isLetter(char16_t c) { return isLower(c) || isUpper(c); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// "ll[l]", then an optional four-letter script, then an optional region (two
// capitals or three digits), joined by '_' or '-'. Read by hand: a regular
// expression here would load and compile PCRE at every start for one match.
AppLocale AppLocaleUtils::matchLocale(QStringView raw) {
    QList<QStringView> parts;
    qsizetype from = 0;
    // Runs one step past the end so that the last part is closed too: "de_AT" gives "de" and "AT".
    // Empty text gives one empty part, so takeFirst() below always has something to take.
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && raw[i] != u'_' && raw[i] != u'-') continue;
        parts.append(raw.sliced(from, i - from));
        from = i + 1;
    }
    const QStringView language = parts.takeFirst();
    if (language.size() < 2 || language.size() > 3 || !allOf(language, isLower)) return AppLocale::en;
    // The script is skipped and plays no part in the choice: "de_Latn_AT" still gives de.
    if (!parts.isEmpty() && parts.first().size() == 4 && allOf(parts.first(), isLetter)) parts.removeFirst();
    if (!parts.isEmpty()) {
        const QStringView region = parts.takeFirst();
        // Case matters here: "es_419" and "de_AT" pass, "de_at" falls back to English.
        const bool valid = (region.size() == 2 && allOf(region, isUpper)) || (region.size() == 3 && allOf(region, isDigit));
        if (!valid) return AppLocale::en;
    }
    // Anything after the region, as in "de_AT_x", also makes the text invalid.
    if (!parts.isEmpty()) return AppLocale::en;
    return appLocaleForLanguageCode(language).value_or(AppLocale::en);
}

// Unset script or territory is left out together with its separator, because matchLocale() would
// take an empty part for an invalid region.
QString AppLocaleUtils::rawLocaleText(const QLocale& locale) {
    QString raw = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript)
        raw += u'_' + QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        raw += u'_' + QLocale::territoryToCode(locale.territory());
    return raw;
}

AppLocale AppLocaleUtils::findDeviceLocale() { return findDeviceLocale(QLocale::system()); }

AppLocale AppLocaleUtils::findDeviceLocale(const QLocale& device) {
    return matchLocale(rawLocaleText(device));
}

QString AppLocaleUtils::startupLanguageCode(const std::optional<QString>& storedLanguage,
                                            const QLocale& device) {
    // The stored code is returned unchecked, even if no supported locale has it; an empty one
    // counts as not stored.
    if (storedLanguage && !storedLanguage->isEmpty()) return *storedLanguage;
    return languageCode(findDeviceLocale(device));
}

}  // namespace quarnel
