#pragma once

#include "i18n/app_locale.h"
#include "i18n/translations.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

class QTranslator;

namespace quarnel {

// The process-wide current locale and the translations of all five locales (built
// at creation). Views read currentTranslations() when they build a text and listen
// to localeChanged() to rebuild.
class LocaleSettings : public QObject {
    Q_OBJECT

public:
    static LocaleSettings& instance();

    // Chooses the locale for a raw locale text (AppLocaleUtils::matchLocale), makes
    // it current and returns it.
    AppLocale setLocaleRaw(const QString& raw);
    void setLocale(AppLocale locale);

    // Start-up: applies the stored language code, else the device locale's.
    AppLocale applyStartupLocale(const std::optional<QString>& storedLanguage);

    AppLocale currentLocale() const { return m_current; }
    const Translations& currentTranslations() const { return translations(m_current); }
    const Translations& translations(AppLocale locale) const;

    // The current locale's entry for a full dotted key, or nothing.
    std::optional<TranslationEntry> lookup(QStringView key) const {
        return currentTranslations().lookup(key);
    }

Q_SIGNALS:
    // The current locale changed; texts read before are stale.
    void localeChanged();

private:
    LocaleSettings();
    ~LocaleSettings() override;

    // Qt's own texts (standard dialogs, text-field menus) follow the current locale.
    void applyToolkitTranslations();

    AppLocale m_current = AppLocale::en;
    std::array<std::unique_ptr<const Translations>, kAppLocales.size()> m_translations;
    std::unique_ptr<QTranslator> m_toolkitTranslator;
    std::optional<AppLocale> m_toolkitLocale;
    QPointer<QCoreApplication> m_toolkitApp;  // the application it was installed on
};

// The current locale's translations: t().common.ok, t().error.error_message(text).
inline const Translations& t() { return LocaleSettings::instance().currentTranslations(); }

}  // namespace quarnel
