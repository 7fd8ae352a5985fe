/*
 * Builds one locale's texts from its own table with the English one behind it. The constructor
 * hands textOf() to fillTexts(), while lookup() searches the same two tables in the same order.
 */
#include "i18n/translations.h"

#include "i18n/catalogue.h"

namespace quarnel {

Translations::Translations(AppLocale locale)
    : Translations(locale, catalogue::table(locale),
                   locale == AppLocale::en ? QHash<QString, QString>{} : catalogue::table(AppLocale::en)) {}

Translations::Translations(AppLocale locale, QHash<QString, QString> own, QHash<QString, QString> english)
    : m_locale(locale), m_own(std::move(own)), m_english(std::move(english)) {
    // Must run after both tables are set, as textOf() reads them.
    fillTexts([this](const QString& key) { return textOf(key); });
}

QString Translations::textOf(const QString& key) const {
    if (const auto it = m_own.constFind(key); it != m_own.constEnd()) return *it;
    // A key in neither table gives a null string here, where lookup() gives nullopt.
    return m_english.value(key);
}

std::optional<TranslationEntry> Translations::lookup(QStringView key) const {
    const QString k = key.toString();
    if (const auto it = m_own.constFind(k); it != m_own.constEnd()) return TranslationEntry(*it);
    if (const auto it = m_english.constFind(k); it != m_english.constEnd()) return TranslationEntry(*it);
    return std::nullopt;
}

}  // namespace quarnel
