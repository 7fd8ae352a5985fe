#pragma once

#include <QByteArray>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace quarnel {

// The ordinary text form of a template argument: strings as they are (byte strings
// read as UTF-8), numbers in the C locale (doubles in their shortest exact form),
// booleans as "true"/"false", and anything else through its toString().
template <typename T>
QString toText(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<V, char>) {
        return QString::fromUtf8(&value, 1);
    } else if constexpr (std::is_same_v<V, char16_t> || std::is_same_v<V, QChar>) {
        return QString(QChar(value));
    } else if constexpr (std::is_enum_v<V>) {
        return QString::number(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_integral_v<V>) {
        return QString::number(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return QString::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    } else if constexpr (std::is_same_v<V, std::u16string> || std::is_same_v<V, std::u16string_view>) {
        return QString::fromUtf16(value.data(), qsizetype(value.size()));
    } else if constexpr (std::is_same_v<V, QByteArray>) {
        return QString::fromUtf8(value);
    } else if constexpr (std::is_same_v<V, QStringView> || std::is_same_v<V, QLatin1String>) {
        return value.toString();
    } else if constexpr (std::is_convertible_v<const T&, QString>) {
        return QString(value);
    } else if constexpr (requires { value.toString(); }) {
        return QString(value.toString());
    } else {
        static_assert(!sizeof(V), "no text form for this argument type");
    }
}

// Fills "{name}" placeholders from the arguments in one pass; an argument's text is
// never scanned again. A placeholder without an argument stays as written.
QString formatTemplate(QStringView pattern, const QMap<QString, QString>& arguments);

// Parameter names of a pattern, in order of first appearance.
QStringList templateParameters(QStringView pattern);

// A locale's template text with the parameter names of the catalogue, in the order in
// which the typed accessor takes them (which may differ from the text's own order).
class TranslationTemplate {
public:
    TranslationTemplate() = default;
    TranslationTemplate(QString pattern, QStringList parameters)
        : m_pattern(std::move(pattern)), m_parameters(std::move(parameters)) {}

    const QString& pattern() const { return m_pattern; }
    const QStringList& parameters() const { return m_parameters; }

    // Arguments in the order of parameters().
    QString format(std::initializer_list<QString> arguments) const;

private:
    QString m_pattern;
    QStringList m_parameters;
};

}  // namespace quarnel
