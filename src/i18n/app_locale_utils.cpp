#include "i18n/app_locale_utils.h"

#include <QRegularExpression>

namespace quarnel {

QList<QLocale> AppLocaleUtils::supportedLocales() {
    QList<QLocale> locales;
    for (AppLocale locale : kAppLocales) locales.append(QLocale(languageCode(locale)));
    return locales;
}

AppLocale AppLocaleUtils::matchLocale(QStringView raw) {
    static const QRegularExpression form(QStringLiteral(
        "\\A([a-z]{2,3})(?:[_-][A-Za-z]{4})?(?:[_-](?:[A-Z]{2}|[0-9]{3}))?\\z"));
    const QRegularExpressionMatch match = form.match(raw.toString());
    if (!match.hasMatch()) return AppLocale::en;
    return appLocaleForLanguageCode(match.capturedView(1)).value_or(AppLocale::en);
}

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
    if (storedLanguage && !storedLanguage->isEmpty()) return *storedLanguage;
    return languageCode(findDeviceLocale(device));
}

}  // namespace quarnel
