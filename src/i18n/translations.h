#pragma once

#include "i18n/app_locale.h"
#include "i18n/translation_entry.h"
#include "i18n/translation_sections.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace quarnel {

// The immutable texts of one locale. Read them typed (`tr.common.ok`,
// `tr.common.version_version(v)`) or by dotted key (`tr.lookup("common.ok")`).
// A key the locale lacks is read from the English table.
class Translations : public TranslationSections {
public:
    // The compiled catalogue of `locale`.
    explicit Translations(AppLocale locale);

    // A locale from explicit tables: its own texts and the English ones behind them.
    Translations(AppLocale locale, QHash<QString, QString> own, QHash<QString, QString> english);

    AppLocale appLocale() const { return m_locale; }

    // The entry for a full dotted key, or nothing for an unknown key.
    std::optional<TranslationEntry> lookup(QStringView key) const;
    std::optional<TranslationEntry> operator[](QStringView key) const { return lookup(key); }

private:
    QString textOf(const QString& key) const;

    AppLocale m_locale;
    QHash<QString, QString> m_own;
    QHash<QString, QString> m_english;
};

}  // namespace quarnel
