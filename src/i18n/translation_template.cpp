/*
 * Finds "{name}" placeholders in a text and fills them from named arguments. Listing and filling
 * share placeholderLength(), so the names templateParameters() reports are those formatTemplate()
 * can fill. TranslationTemplate::format() first pairs positional arguments with its parameter
 * names, which lets a text use them in its own order.
 */
#include "i18n/translation_template.h"

namespace quarnel {

namespace {

// Names are ASCII words, as in the catalogue's data files.
bool isNameStart(QChar c) { return (c.unicode() < 128 && c.isLetter()) || c == u'_'; }
bool isNameChar(QChar c) { return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_'; }

// Length of the placeholder name starting at `from` (just after '{') when a valid
// name is closed by '}', else 0.
qsizetype placeholderLength(QStringView text, qsizetype from) {
    // For "{v1}" `from` is 1, `end` stops at the '}' at 3 and the result is 2; "{}" and "{1a}"
    // give 0.
    qsizetype end = from;
    if (end >= text.size() || !isNameStart(text[end])) return 0;
    while (end < text.size() && isNameChar(text[end])) ++end;
    if (end >= text.size() || text[end] != u'}') return 0;
    return end - from;
}

}  // namespace

QString formatTemplate(QStringView pattern, const QMap<QString, QString>& arguments) {
    QString out;
    out.reserve(pattern.size());
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == u'{') {
            const qsizetype length = placeholderLength(pattern, i + 1);
            if (length > 0) {
                const auto found = arguments.constFind(pattern.mid(i + 1, length).toString());
                if (found != arguments.constEnd()) {
                    out += *found;
                    i += length + 2;
                    continue;
                }
            }
        }
        // An unfilled '{' is copied alone and the scan resumes right after it, so "{{v}" with v =
        // "1" gives "{1".
        out += pattern[i];
        ++i;
    }
    return out;
}

QStringList templateParameters(QStringView pattern) {
    QStringList names;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'{') continue;
        const qsizetype length = placeholderLength(pattern, i + 1);
        if (length == 0) continue;
        const QString name = pattern.mid(i + 1, length).toString();
        if (!names.contains(name)) names.append(name);
        // Lands on the closing '}'; the loop's own ++i steps past it.
        i += length + 1;
    }
    return names;
}

QString TranslationTemplate::format(std::initializer_list<QString> arguments) const {
    QMap<QString, QString> named;
    qsizetype index = 0;
    for (const QString& argument : arguments) {
        // Surplus arguments are dropped; with too few, the placeholders left over stay as written.
        if (index >= m_parameters.size()) break;
        named.insert(m_parameters[index++], argument);
    }
    return formatTemplate(m_pattern, named);
}

}  // namespace quarnel
