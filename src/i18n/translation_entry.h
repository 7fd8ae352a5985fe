#pragma once

#include "i18n/translation_template.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quarnel {

// One catalogue entry found by dotted key: a plain text, or a template that is
// formed from named arguments.
class TranslationEntry {
public:
    explicit TranslationEntry(QString text)
        : m_text(std::move(text)), m_parameters(templateParameters(m_text)) {}

    bool isTemplate() const { return !m_parameters.isEmpty(); }

    // The text as written in the locale; for a template, with its "{name}" places.
    const QString& text() const { return m_text; }

    // The template's parameter names in the order this locale's text uses them.
    const QStringList& parameters() const { return m_parameters; }

    // The text with the named arguments inserted; a plain text is returned as is.
    QString format(const QMap<QString, QString>& arguments) const {
        return formatTemplate(m_text, arguments);
    }
    QString format(const QVariantMap& arguments) const {
        QMap<QString, QString> texts;
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) texts.insert(it.key(), it->toString());
        return format(texts);
    }
    QString operator()(const QMap<QString, QString>& arguments) const { return format(arguments); }
    QString operator()(const QVariantMap& arguments) const { return format(arguments); }

private:
    QString m_text;
    QStringList m_parameters;
};

}  // namespace quarnel
