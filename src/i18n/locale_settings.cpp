/*
 * Holds the process's one current locale and switches it. A raw text or start-up code is first
 * matched to a supported locale, which then goes through setLocale(): the member is updated, Qt's
 * own translator is swapped, and only then do listeners hear of the change. The constructor builds
 * the translations for the whole of kAppLocales, so a switch merely selects another entry and
 * references handed out earlier stay valid.
 */
#include "i18n/locale_settings.h"

#include "i18n/app_locale_utils.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quarnel {

LocaleSettings& LocaleSettings::instance() {
    static LocaleSettings settings;
    return settings;
}

LocaleSettings::LocaleSettings() {
    for (AppLocale locale : kAppLocales)
        m_translations[static_cast<std::size_t>(locale)] = std::make_unique<const Translations>(locale);
}

LocaleSettings::~LocaleSettings() = default;

const Translations& LocaleSettings::translations(AppLocale locale) const {
    return *m_translations[static_cast<std::size_t>(locale)];
}

AppLocale LocaleSettings::setLocaleRaw(const QString& raw) {
    const AppLocale locale = AppLocaleUtils::matchLocale(raw);
    setLocale(locale);
    return locale;
}

void LocaleSettings::setLocale(AppLocale locale) {
    const bool changed = locale != m_current;
    m_current = locale;
    // Also on an unchanged locale: the application may have been created since.
    applyToolkitTranslations();
    if (changed) Q_EMIT localeChanged();
}

AppLocale LocaleSettings::applyStartupLocale(const std::optional<QString>& storedLanguage) {
    return setLocaleRaw(AppLocaleUtils::startupLanguageCode(storedLanguage, QLocale::system()));
}

void LocaleSettings::applyToolkitTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application nothing is recorded, so a later call tries again. The QPointer turns
    // null when its application is destroyed, so a new one is not taken for the old.
    if (!app || (m_toolkitApp == app && m_toolkitLocale == m_current)) return;
    if (m_toolkitTranslator) {
        QCoreApplication::removeTranslator(m_toolkitTranslator.get());
        m_toolkitTranslator.reset();
    }
    // Recorded before the load, so a failed load is not repeated on each call for the same locale.
    m_toolkitApp = app;
    m_toolkitLocale = m_current;
    // Qt's own texts are written in English: its English catalogue is empty,
    // and looking it up costs the start almost a millisecond.
    if (m_current == AppLocale::en) return;
    auto translator = std::make_unique<QTranslator>();
    const QString code = languageCode(m_current);
    if (translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get())) {
        m_toolkitTranslator = std::move(translator);
    }
}

}  // namespace quarnel

#include "moc_locale_settings.cpp"
