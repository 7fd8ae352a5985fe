/*
 * Checks the choice of the app's language, the catalogue of texts behind it and the templates that
 * put values into those texts. A raw code or a device locale is matched to one of five languages,
 * LocaleSettings makes that the current one, and t() and lookup() then read from it. The current
 * language is shared by the whole process, so init() puts it back to English before each test
 * function and data row. The run has a main of its own, because the system locale must be French
 * before Qt starts.
 */
#include "i18n/app_locale.h"
#include "i18n/app_locale_utils.h"
#include "i18n/catalogue.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_template.h"
#include "i18n/translations.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <string>

using namespace quarnel;

// Test data columns hold their values by metatype, which these declarations provide for the two
// types used in addColumn and QFETCH below.
Q_DECLARE_METATYPE(quarnel::AppLocale)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The key is spelled in lower case throughout, while the placeholders in its text are
// currentVersion and latestVersion; format() needs the latter spelling.
const char* kVersionKey = "landing_page.you_are_using_quarnel_orlix_version_currentversion_but";

// Sorted because a translation may name its placeholders in another order than English; only the
// set and the number of them have to agree.
QStringList sortedParameters(const QString& text) {
    QStringList names = templateParameters(text);
    names.sort();
    return names;
}

}  // namespace

class TestI18n : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row as well, so a row that fails halfway in another
    // language does not affect the next. Tests that begin by expecting English texts rely on it.
    void init() { LocaleSettings::instance().setLocale(AppLocale::en); }
    void cleanupTestCase() { LocaleSettings::instance().setLocale(AppLocale::en); }

    void localesInOrderWithCodesAndNames() {
        const QList<QLocale> supported = AppLocaleUtils::supportedLocales();
        const QList<QLocale::Language> languages{QLocale::English, QLocale::German, QLocale::Spanish,
                                                 QLocale::French, QLocale::Italian};
        QCOMPARE(supported.size(), 5);
        // The position matters, not just the content: fixedTextsInEveryLocale picks its expected
        // text by int(locale), in this same order.
        for (int i = 0; i < 5; ++i) QCOMPARE(supported[i].language(), languages[i]);

        QStringList codes, names;
        for (AppLocale locale : kAppLocales) {
            codes << languageCode(locale);
            names << localeDisplayName(locale);
        }
        QCOMPARE(codes, QStringList({"en", "de", "es", "fr", "it"}));
        QCOMPARE(names, QStringList({"English", "Deutsch", "Español", "Français", "Italiano"}));
        // A code that is not one of the five comes back unchanged as its own name. The comparison
        // is case-sensitive, so "DE" is as unknown as "pt".
        QCOMPARE(localeDisplayName(QStringLiteral("pt")), QStringLiteral("pt"));
        QCOMPARE(localeDisplayName(QStringLiteral("DE")), QStringLiteral("DE"));
    }

    // The accepted shape is two lower-case letters, then an optional four-letter script, then an
    // optional region of two capitals or digits such as 419, each part after a single '_' or '-'.
    // Anything else gives English, even when it begins with a supported language: the whole string
    // has to fit, not just its start.
    void matchLocale_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<AppLocale>("expected");
        QTest::newRow("bare en") << "en" << AppLocale::en;
        QTest::newRow("bare de") << "de" << AppLocale::de;
        QTest::newRow("bare es") << "es" << AppLocale::es;
        QTest::newRow("bare fr") << "fr" << AppLocale::fr;
        QTest::newRow("bare it") << "it" << AppLocale::it;
        QTest::newRow("country underscore") << "de_DE" << AppLocale::de;
        QTest::newRow("country dash") << "fr-CA" << AppLocale::fr;
        // A region may also be numeric; 419 is the code for Latin America.
        QTest::newRow("numeric region") << "es_419" << AppLocale::es;
        QTest::newRow("script and country") << "de-Latn-DE" << AppLocale::de;
        QTest::newRow("script only") << "it_Latn" << AppLocale::it;
        QTest::newRow("mixed separators") << "fr_Latn-CH" << AppLocale::fr;
        QTest::newRow("unsupported two letters") << "pt" << AppLocale::en;
        QTest::newRow("unsupported with country") << "pt_BR" << AppLocale::en;
        QTest::newRow("unsupported three letters") << "deu" << AppLocale::en;
        QTest::newRow("upper-case language") << "DE" << AppLocale::en;
        QTest::newRow("capitalised language") << "De" << AppLocale::en;
        // Case is part of the shape: "de_DE" is German, but "de_de" fails as a whole and gives
        // English.
        QTest::newRow("lower-case country") << "de_de" << AppLocale::en;
        QTest::newRow("three-letter country") << "de_DEU" << AppLocale::en;
        QTest::newRow("five-letter script") << "de_Latin_DE" << AppLocale::en;
        QTest::newRow("doubled separator") << "de__DE" << AppLocale::en;
        QTest::newRow("trailing separator") << "de_" << AppLocale::en;
        QTest::newRow("extra part") << "de_DE_x" << AppLocale::en;
        QTest::newRow("leading blank") << " de" << AppLocale::en;
        // The suffix found in environment variables is not cut off, so a value like this has to be
        // reduced to "de_DE" before matching.
        QTest::newRow("encoding suffix") << "de_DE.UTF-8" << AppLocale::en;
        QTest::newRow("one letter") << "d" << AppLocale::en;
        QTest::newRow("empty") << "" << AppLocale::en;
        QTest::newRow("garbage") << "#!-x" << AppLocale::en;
    }
    void matchLocale() {
        QFETCH(QString, raw);
        QFETCH(AppLocale, expected);
        QCOMPARE(AppLocaleUtils::matchLocale(raw), expected);
        // setLocaleRaw must follow the same matching and return what it applied, which is also
        // what currentLocale() reports. For a row that expects English this is already the current
        // language, so only the result is checked, not a switch.
        QCOMPARE(LocaleSettings::instance().setLocaleRaw(raw), expected);
        QCOMPARE(LocaleSettings::instance().currentLocale(), expected);
    }

    // Only the language of the device decides; country and script make no difference, so French
    // (Canada) gives French. An unsupported language and the C locale give English.
    void findDeviceLocale_data() {
        QTest::addColumn<QLocale>("device");
        QTest::addColumn<AppLocale>("expected");
        QTest::newRow("French (Canada)") << QLocale(QLocale::French, QLocale::Canada) << AppLocale::fr;
        QTest::newRow("Portuguese (Brazil)") << QLocale(QLocale::Portuguese, QLocale::Brazil) << AppLocale::en;
        QTest::newRow("German (Austria)") << QLocale(QLocale::German, QLocale::Austria) << AppLocale::de;
        QTest::newRow("Italian (Switzerland)")
            << QLocale(QLocale::Italian, QLocale::LatinScript, QLocale::Switzerland) << AppLocale::it;
        QTest::newRow("Spanish (Latin America)") << QLocale(QLocale::Spanish, QLocale::LatinAmerica) << AppLocale::es;
        QTest::newRow("English (UK)") << QLocale(QLocale::English, QLocale::UnitedKingdom) << AppLocale::en;
        QTest::newRow("Serbian Cyrillic") << QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia)
                                          << AppLocale::en;
        QTest::newRow("C locale") << QLocale::c() << AppLocale::en;
    }
    void findDeviceLocale() {
        QFETCH(QLocale, device);
        QFETCH(AppLocale, expected);
        QCOMPARE(AppLocaleUtils::findDeviceLocale(device), expected);
    }

    // The choice has two stages: a code is picked from the stored value or the device, then it is
    // matched to a language. The code column checks the first and applied the second.
    void startupLanguage_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QLocale>("device");
        QTest::addColumn<QString>("code");
        QTest::addColumn<AppLocale>("applied");
        const QLocale french(QLocale::French, QLocale::Canada);
        const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);
        QTest::newRow("stored de beats French device") << std::optional<QString>("de") << french << "de" << AppLocale::de;
        // A stored code wins even if it is unsupported: "pt" is passed on as it is and becomes
        // English only when matched, so the French device is never asked.
        QTest::newRow("stored pt gives English") << std::optional<QString>("pt") << french << "pt" << AppLocale::en;
        QTest::newRow("nothing stored, French device") << std::optional<QString>() << french << "fr" << AppLocale::fr;
        QTest::newRow("nothing stored, Brazilian device") << std::optional<QString>() << brazilian << "en" << AppLocale::en;
        // An empty string is treated like no value, so the device decides; matched as a code it
        // would have given English.
        QTest::newRow("empty stored counts as none") << std::optional<QString>("") << french << "fr" << AppLocale::fr;
    }
    void startupLanguage() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QLocale, device);
        QFETCH(QString, code);
        QFETCH(AppLocale, applied);
        QCOMPARE(AppLocaleUtils::startupLanguageCode(stored, device), code);
        QCOMPARE(LocaleSettings::instance().setLocaleRaw(code), applied);
    }

    // main() sets the process locale to French (Canada) before anything reads it.
    void applyStartupLocaleUsesStoredElseSystemLocale() {
        LocaleSettings& settings = LocaleSettings::instance();
        // Without an argument the system locale is used, which this run has fixed to fr_CA, hence
        // French on whatever machine it runs.
        QCOMPARE(AppLocaleUtils::findDeviceLocale(), AppLocale::fr);
        QCOMPARE(settings.applyStartupLocale(QStringLiteral("it")), AppLocale::it);
        QCOMPARE(t().common.yes, QStringLiteral("Sì"));
        // Italian is current at this point, so getting French shows that nullopt asks the system
        // again and does not keep the language in use.
        QCOMPARE(settings.applyStartupLocale(std::nullopt), AppLocale::fr);
        QCOMPARE(t().common.yes, QStringLiteral("Oui"));
        QCOMPARE(settings.applyStartupLocale(QStringLiteral("de")), AppLocale::de);
        QCOMPARE(t().common.yes, QStringLiteral("Ja"));
    }

    // The rows that the catalogue fixes in all five locales, read both ways.
    void fixedTextsInEveryLocale_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts");  // en, de, es, fr, it
        QTest::newRow("common.ok") << "common.ok" << QStringList{"OK", "OK", "Aceptar", "OK", "OK"};
        QTest::newRow("common.change_language")
            << "common.change_language"
            << QStringList{"Change language", "Sprache ändern", "Cambiar idioma", "Changer de langue", "Cambia lingua"};
        QTest::newRow("status.connecting")
            << "status.connecting"
            << QStringList{"Connecting...", "Verbindung wird hergestellt...", "Conectando...", "Connexion en cours...",
                           "Connessione in corso..."};
        QTest::newRow("lost connection")
            << "error.lost_connection_to_quarneld_service_maybe_it_crashed_p"
            << QStringList{"Lost connection to quarneld service (maybe it crashed).\nPlease relaunch the app.",
                           "Verbindung zum Quarneld-Dienst verloren (möglicherweise ist er abgestürzt).\nBitte starten "
                           "Sie die App neu.",
                           "Se perdió la conexión con el servicio quarneld (tal vez se haya bloqueado).\nPor favor, "
                           "vuelve a abrir la aplicación.",
                           "Connexion perdue au service quarneld (peut-être qu'il a planté).\nVeuillez relancer "
                           "l'application.",
                           "Connessione persa al servizio quarneld (forse è crashato).\nRilancia l'applicazione."};
        QTest::newRow("master node")
            << "veiled_access.advanced.select_master_node_your_data_exits_from_this_node"
            << QStringList{"Select Master node\n(Your data exits from this node)",
                           "Wählen Sie den Master-Knoten aus\n(Ihre Daten verlassen diesen Knoten)",
                           "Seleccionar nodo maestro\n(Tus datos salen de este nodo)",
                           "Sélectionnez le nœud maître\n(Vos données sortent de ce nœud)",
                           "Seleziona il nodo Master\n(I tuoi dati escono da questo nodo)"};
        QTest::newRow("no_translate.become_veiled")
            << "no_translate.become_veiled"
            << QStringList{"Become veiled", "Become veiled", "Become veiled", "Become veiled", "Become veiled"};
        QTest::newRow("no_translate.quarnel")
            << "no_translate.quarnel" << QStringList{"Quarnel", "Quarnel", "Quarnel", "Quarnel", "Quarnel"};
        // text() gives the template unfilled, so the placeholder stands in the expected texts.
        // French has a space before its colons, which is why the punctuation belongs to the
        // translation and is not added by code.
        QTest::newRow("country template")
            << "veiled_access.ip_publicvisibleip__country"
            << QStringList{"IP: {publicVisibleIp} - Country:", "IP: {publicVisibleIp} - Land:",
                           "IP: {publicVisibleIp} - País:", "IP : {publicVisibleIp} - Pays :",
                           "IP: {publicVisibleIp} - Paese:"};
        QTest::newRow("port template")
            << "settings.port.connection_port_port"
            << QStringList{"Connection port: {port}", "Verbindungsport: {port}", "Puerto de conexión: {port}",
                           "Port de connexion : {port}", "Porta di connessione: {port}"};
    }
    // Each text is read twice: first from the locale's own table without switching, then through
    // the current language after switching. The enum value serves as the index into texts, so the
    // lists must keep the order en, de, es, fr, it.
    void fixedTextsInEveryLocale() {
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        for (AppLocale locale : kAppLocales) {
            const QString expected = texts[int(locale)];
            const std::optional<TranslationEntry> entry = LocaleSettings::instance().translations(locale).lookup(key);
            // Checked before entry is used, since the next line dereferences it; the language code
            // in the message tells which table lacks the key.
            QVERIFY2(entry.has_value(), qPrintable(languageCode(locale)));
            QCOMPARE(entry->text(), expected);
            LocaleSettings::instance().setLocale(locale);
            QCOMPARE(LocaleSettings::instance().lookup(key)->text(), expected);
        }
    }

    void typedAccessorsReadTheCurrentLocale() {
        LocaleSettings& settings = LocaleSettings::instance();
        settings.setLocale(AppLocale::es);
        QCOMPARE(t().common.ok, QStringLiteral("Aceptar"));
        // The member has a trailing underscore because delete is a C++ keyword. The key in the
        // catalogue does not have it, as unknownKeysGiveNothing checks.
        QCOMPARE(t().common.delete_, QStringLiteral("Eliminar"));
        QCOMPARE(t().veiled_access.advanced.select_master_node_your_data_exits_from_this_node,
                 QStringLiteral("Seleccionar nodo maestro\n(Tus datos salen de este nodo)"));
        QCOMPARE(t().no_translate.quarnel, QStringLiteral("Quarnel"));
        // The number goes in without digit grouping, so 8443 does not become "8.443" as Spanish
        // formatting might have it.
        QCOMPARE(t().settings.port.connection_port_port(8443), QStringLiteral("Puerto de conexión: 8443"));
        settings.setLocale(AppLocale::fr);
        QCOMPARE(t().veiled_access.ip_publicvisibleip__country("1.2.3.4"), QStringLiteral("IP : 1.2.3.4 - Pays :"));
        QCOMPARE(t().status.notification.connection_lost_reconnecting,
                 QStringLiteral("Connexion perdue. Reconnexion en cours..."));
    }

    // Only the full, exact path of a text is a key. A section or subsection on its own gives
    // nothing, nor does a path that goes on past a text.
    void unknownKeysGiveNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("unknown leaf") << "common.not_a_key";
        QTest::newRow("section only") << "common";
        QTest::newRow("subsection only") << "status.notification";
        QTest::newRow("too deep") << "common.ok.more";
        QTest::newRow("upper case") << "COMMON.OK";
        QTest::newRow("typed name of a keyword key") << "common.delete_";
        QTest::newRow("empty") << "";
    }
    void unknownKeysGiveNothing() {
        QFETCH(QString, key);
        for (AppLocale locale : kAppLocales)
            QVERIFY2(!LocaleSettings::instance().translations(locale).lookup(key), qPrintable(languageCode(locale)));
        // The loop asks each language's table directly; this asks the current one, which has to
        // give nothing as well.
        QVERIFY(!LocaleSettings::instance().lookup(key));
    }

    // A table with just two German texts is laid over the English one. The fallback works key by
    // key: "common.ok" is "Jawohl", while "common.yes" is missing and reads "Yes". It holds for
    // typed members, lookup() and templates alike, and a key missing in both tables still gives
    // nothing.
    void missingTextFallsBackToEnglish() {
        const Translations german(AppLocale::de, {{"common.ok", "Jawohl"}, {"veiled_services.name_name", "Name lautet {name}"}},
                                  catalogue::table(AppLocale::en));
        QCOMPARE(german.appLocale(), AppLocale::de);
        QCOMPARE(german.common.ok, QStringLiteral("Jawohl"));
        QCOMPARE(german.lookup(u"common.ok")->text(), QStringLiteral("Jawohl"));
        QCOMPARE(german.common.yes, QStringLiteral("Yes"));
        QCOMPARE(german.lookup(u"common.yes")->text(), QStringLiteral("Yes"));
        QCOMPARE(german.veiled_services.name_name("db"), QStringLiteral("Name lautet db"));
        QCOMPARE(german.common.version_version("2.0"), QStringLiteral("Version 2.0"));
        QCOMPARE(german.lookup(u"error.error_message")->format(QMap<QString, QString>{{"message", "x"}}),
                 QStringLiteral("Error: x"));
        QVERIFY(!german.lookup(u"common.not_a_key"));
    }

    // The same two values fit into sentences of different build, for instance with the version
    // before or after the product name, so the translations are checked as whole sentences.
    void versionTemplate_data() {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << AppLocale::en
                            << "You are using Quarnel Orlix version 1.0.0, but the latest version is 1.1.0. Please "
                               "upgrade the application.";
        QTest::newRow("es") << AppLocale::es
                            << "Estás utilizando la versión 1.0.0 de Quarnel Orlix, pero la última versión es 1.1.0. "
                               "Por favor, actualiza la aplicación.";
        QTest::newRow("fr") << AppLocale::fr
                            << "Vous utilisez la version 1.0.0 de Quarnel Orlix, mais la dernière version est la "
                               "1.1.0. Veuillez mettre à jour l'application.";
        QTest::newRow("de") << AppLocale::de
                            << "Sie verwenden Quarnel Orlix Version 1.0.0, aber die neueste Version ist 1.1.0. Bitte "
                               "aktualisieren Sie die Anwendung.";
    }
    void versionTemplate() {
        QFETCH(AppLocale, locale);
        QFETCH(QString, expected);
        LocaleSettings::instance().setLocale(locale);
        // The typed call takes the current version first and the latest second. Both are strings,
        // so swapping them would compile and show only in the text.
        QCOMPARE(t().landing_page.you_are_using_quarnel_orlix_version_currentversion_but("1.0.0", "1.1.0"), expected);

        const std::optional<TranslationEntry> entry = LocaleSettings::instance().lookup(QString::fromLatin1(kVersionKey));
        QVERIFY(entry && entry->isTemplate());
        // The arguments are found by name, so giving latestVersion first makes no difference. The
        // next line does the same through the call operator with a QVariantMap.
        QCOMPARE(entry->format(QMap<QString, QString>{{"latestVersion", "1.1.0"}, {"currentVersion", "1.0.0"}}), expected);
        QCOMPARE((*entry)(QVariantMap{{"currentVersion", "1.0.0"}, {"latestVersion", "1.1.0"}}), expected);
    }

    void templateParameterOrderFollowsTheText() {
        const Translations& es = LocaleSettings::instance().translations(AppLocale::es);
        const Translations& it = LocaleSettings::instance().translations(AppLocale::it);
        const QString key = QString::fromLatin1(kVersionKey);
        QCOMPARE(es.lookup(key)->parameters(), QStringList({"currentVersion", "latestVersion"}));
        // The typed accessor is the function that fills the text; the member with the tpl_ prefix
        // is the template itself, which can be asked for its parameters.
        QCOMPARE(es.landing_page.tpl_you_are_using_quarnel_orlix_version_currentversion_but.parameters(),
                 QStringList({"currentVersion", "latestVersion"}));
        QVERIFY(it.lookup(u"common.version_version")->isTemplate());
        QVERIFY(!it.lookup(u"common.ok")->isTemplate());
        // A text without placeholders can be formatted too: surplus arguments are ignored and the
        // text comes back as it is.
        QCOMPARE(it.lookup(u"common.ok")->format(QVariantMap{{"x", 1}}), QStringLiteral("OK"));
    }

    // Callers may pass many types straight into a template. Each line fixes the text one type
    // turns into, so that an implicit conversion, such as char or bool to a number, does not slip
    // in.
    void templateArgumentsUseTheirTextForm() {
        const Translations& en = LocaleSettings::instance().translations(AppLocale::en);
        QCOMPARE(en.error.error_message("x"), QStringLiteral("Error: x"));
        QCOMPARE(en.common.version_version(QStringLiteral("1.2.3")), QStringLiteral("Version 1.2.3"));
        // A std::string is read as UTF-8; taken as Latin-1, "Grüße" would come out as garbled
        // letters.
        QCOMPARE(en.common.version_version(std::string("Grüße")), QStringLiteral("Version Grüße"));
        QCOMPARE(en.common.version_version(QByteArray("7")), QStringLiteral("Version 7"));
        QCOMPARE(en.common.version_version(42), QStringLiteral("Version 42"));
        QCOMPARE(en.common.version_version(-7LL), QStringLiteral("Version -7"));
        // The value is above the largest 32-bit int, 2147483647; passed through an int it would
        // print as -294967296.
        QCOMPARE(en.common.version_version(4000000000U), QStringLiteral("Version 4000000000"));
        QCOMPARE(en.common.version_version(1.5), QStringLiteral("Version 1.5"));
        // Floating values use their short form: 0.1 stays "0.1" although binary cannot hold it
        // exactly, and the float 2.0 in the next line loses its empty fraction and gives "2".
        QCOMPARE(en.common.version_version(0.1), QStringLiteral("Version 0.1"));
        QCOMPARE(en.common.version_version(2.0f), QStringLiteral("Version 2"));
        QCOMPARE(en.common.version_version(true), QStringLiteral("Version true"));
        QCOMPARE(en.common.version_version('c'), QStringLiteral("Version c"));
        QCOMPARE(en.common.version_version(QVariant(3)), QStringLiteral("Version 3"));
        // A typed variable is needed here, because a bare nullptr has a type of its own and would
        // not test the const char* case. The null pointer counts as empty text.
        const char* nothing = nullptr;
        QCOMPARE(en.common.version_version(nothing), QStringLiteral("Version "));
    }

    // All the rows use the same arguments, set in the test: status is "<s>", a is "{b}" and b is
    // "<b>". The third column is what templateParameters finds in the pattern, whether or not an
    // argument exists for it.
    void formatTemplate_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("parameters");
        QTest::newRow("one") << "Status: {status}" << "Status: <s>" << QStringList{"status"};
        // The argument for a looks like a placeholder itself. Filling in a single pass gives
        // "{b}<b>"; replacing one name after the other would give "<b><b>", letting a user's text
        // pull in other values.
        QTest::newRow("argument text not expanded again") << "{a}{b}" << "{b}<b>" << QStringList{"a", "b"};
        // Both places are filled, but the name is listed only once.
        QTest::newRow("repeated parameter") << "{b} and {b}" << "<b> and <b>" << QStringList{"b"};
        QTest::newRow("placeholder without argument stays") << "({info})" << "({info})" << QStringList{"info"};
        // None of these is a placeholder: a blank or empty name, one that starts with a digit, and
        // one without a closing brace. They stay as text and are not listed as parameters.
        QTest::newRow("lone braces stay") << "{ } {} {1x} {a" << "{ } {} {1x} {a" << QStringList{};
        QTest::newRow("line break kept") << "x\n{status}" << "x\n<s>" << QStringList{"status"};
        QTest::newRow("no placeholder") << "Plain" << "Plain" << QStringList{};
    }
    void formatTemplate() {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QFETCH(QStringList, parameters);
        const QMap<QString, QString> arguments{{"status", "<s>"}, {"a", "{b}"}, {"b", "<b>"}};
        // The qualifier is needed: inside the class, formatTemplate alone means this test slot,
        // which hides the free function.
        QCOMPARE(quarnel::formatTemplate(pattern, arguments), expected);
        QCOMPARE(templateParameters(pattern), parameters);
    }

    // Typed accessors and lookup by key are two ways to the same text and must not drift apart.
    // The typed side gets the number 9000 and the other the text "9000", so the conversion is
    // compared as well.
    void typedTemplatesMatchLookupInEveryLocale() {
        for (AppLocale locale : kAppLocales) {
            const Translations& tr = LocaleSettings::instance().translations(locale);
            QCOMPARE(tr.settings.port.connection_port_port(9000),
                     tr.lookup(u"settings.port.connection_port_port")->format(QMap<QString, QString>{{"port", "9000"}}));
            QCOMPARE(tr.veiled_services.organization_name("Acme"),
                     tr.lookup(u"veiled_services.organization_name")->format(QMap<QString, QString>{{"name", "Acme"}}));
            QCOMPARE(tr.my_account.plan_expiration_date_expirationdate("2027-01-01"),
                     tr.lookup(u"my_account.plan_expiration_date_expirationdate")
                         ->format(QMap<QString, QString>{{"expirationDate", "2027-01-01"}}));
        }
    }

    // Each locale holds every key, with the parameters and line breaks of English,
    // and the fixed terms in English.
    void everyLocaleHoldsTheWholeCatalogue() {
        const QStringList keys = catalogue::keys();
        const QHash<QString, QString> english = catalogue::table(AppLocale::en);
        // The total is written out so that a lost or added key is noticed. Whoever changes the
        // catalogue has to change it here and also the figures per section in
        // catalogueSectionsAndTemplates, which add up to the same 207.
        QCOMPARE(keys.size(), 207);
        QCOMPARE(TranslationSections::keyCount, 207);
        QCOMPARE(english.size(), 207);
        // A list may hold a key twice, a set cannot; equal sizes show that there are no
        // duplicates.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 207);

        for (AppLocale locale : kAppLocales) {
            const QHash<QString, QString> table = catalogue::table(locale);
            const QByteArray code = languageCode(locale).toLatin1();
            // The size and the contains() check below work together: with 207 entries and each of
            // the 207 different keys present, there is no room for a stray or misspelled key in a
            // translation.
            QCOMPARE(table.size(), 207);
            for (const QString& key : keys) {
                // Language and key name the failing text, for instance "de common.ok"; without
                // them a failure in this double loop could not be placed.
                const QByteArray where = code + ' ' + key.toLatin1();
                QVERIFY2(table.contains(key), where.constData());
                const QString text = table.value(key);
                QVERIFY2(!text.trimmed().isEmpty(), where.constData());
                QVERIFY2(sortedParameters(text) == sortedParameters(english.value(key)), where.constData());
                QVERIFY2(text.count(u'\n') == english.value(key).count(u'\n'), where.constData());
                if (key.startsWith(QLatin1String("no_translate.")))
                    QVERIFY2(text == english.value(key), where.constData());
            }
        }
    }

    void catalogueSectionsAndTemplates() {
        QMap<QString, int> perSection;
        int templates = 0;
        const QHash<QString, QString> english = catalogue::table(AppLocale::en);
        QStringList sectionOrder;
        for (const QString& key : catalogue::keys()) {
            const QStringList path = key.split(u'.');
            QVERIFY2(path.size() == 2 || path.size() == 3, qPrintable(key));
            // The owner is the path without its last part: "common.ok" counts for "common", while
            // "status.notification.connection_lost_reconnecting" counts for "status.notification"
            // and not for "status".
            const QString owner = path.mid(0, path.size() - 1).join(u'.');
            ++perSection[owner];
            // Sections are noted when first seen, so this checks the order in which keys() lists
            // them, which is not alphabetical.
            if (!sectionOrder.contains(path[0])) sectionOrder << path[0];
            if (!templateParameters(english.value(key)).isEmpty()) ++templates;
        }
        QCOMPARE(sectionOrder, QStringList({"common", "app", "report_a_bug", "error", "status", "landing_page",
                                            "veiled_access", "veiled_services", "my_account", "settings",
                                            "tray", "no_translate"}));
        // Subsections are counted apart from their parent: the 32 of "common" do not include the 5
        // of "common.screen_reader".
        const QMap<QString, int> expected{
            {"common", 32}, {"common.screen_reader", 5}, {"app", 10}, {"report_a_bug", 8}, {"error", 20}, {"status", 9},
            {"status.notification", 3}, {"landing_page", 12}, {"landing_page.mfa", 5}, {"landing_page.sso", 7},
            {"veiled_access", 15}, {"veiled_access.status_info", 3}, {"veiled_access.advanced", 15},
            {"veiled_access.node_map", 9},
            {"veiled_services", 18}, {"my_account", 5}, {"settings", 8}, {"settings.port", 4}, {"settings.appearance", 5}, {"tray", 3}, {"no_translate", 11}};
        QCOMPARE(perSection, expected);
        QCOMPARE(templates, 23);
    }

    void switchingLocaleNotifiesAndChangesTexts() {
        LocaleSettings& settings = LocaleSettings::instance();
        // init() has already set English before the spy exists, so counting starts at zero with
        // the switches made below.
        QSignalSpy spy(&settings, &LocaleSettings::localeChanged);
        QCOMPARE(t().common.cancel, QStringLiteral("Cancel"));

        QCOMPARE(settings.setLocaleRaw(QStringLiteral("it")), AppLocale::it);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(settings.currentLocale(), AppLocale::it);
        QCOMPARE(t().common.cancel, QStringLiteral("Annulla"));
        QCOMPARE(t().error.error_message("x"), QStringLiteral("Errore: x"));
        QCOMPARE(settings.lookup(u"common.cancel")->text(), QStringLiteral("Annulla"));

        // The same locale again is no change.
        QCOMPARE(settings.setLocaleRaw(QStringLiteral("it_IT")), AppLocale::it);
        QCOMPARE(spy.count(), 1);

        settings.setLocale(AppLocale::de);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(t().common.cancel, QStringLiteral("Abbrechen"));

        // An unsupported code is a real switch to English here, as German was current, so it
        // notifies like any other and brings the count to 3.
        QCOMPARE(settings.setLocaleRaw(QStringLiteral("pt")), AppLocale::en);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(t().common.cancel, QStringLiteral("Cancel"));
    }

    void toolkitTextsFollowTheLocale_data() {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("de") << AppLocale::de << "Abbrechen";
        QTest::newRow("fr") << AppLocale::fr << "Annuler";
        QTest::newRow("it") << AppLocale::it << "Annulla";
        QTest::newRow("es") << AppLocale::es << "Cancelar";
        QTest::newRow("back to en") << AppLocale::en << "Cancel";
    }
    void toolkitTextsFollowTheLocale() {
        QFETCH(AppLocale, locale);
        QFETCH(QString, cancel);
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // The expected texts come from files installed with Qt, not from this catalogue, so a
        // machine without the file for a language skips that row and does not fail it.
        if (!QDir(dir).exists(QStringLiteral("qtbase_%1.qm").arg(languageCode(locale))))
            QSKIP("Qt's own translations are not installed (qt6-translations-l10n)");
        // Going through Italian first makes the next call a real change for the other languages.
        // Without it the English row would do nothing, since init() has set English already; with
        // it, the row shows that the Italian texts are gone again.
        LocaleSettings::instance().setLocale(AppLocale::it);
        LocaleSettings::instance().setLocale(locale);
        // Asks Qt directly in the context of its standard button texts, so this covers what
        // dialogs made by the toolkit show.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    }
};

static int runI18nTest(int argc, char** argv) {
    // The device locale that QLocale::system() reports for the whole run.
    qputenv("LC_ALL", "fr_CA.UTF-8");
    // Created after LC_ALL is set, so that Qt finds the French locale when it first reads the
    // environment. LC_ALL outranks LANG and the single LC_ variables, so the user's own settings
    // do not matter.
    QCoreApplication app(argc, argv);
    TestI18n test;
    return QTest::qExec(&test, argc, argv);
}
// Hands over the runner above in place of a ready-made main, which would leave no point to set the
// locale before the application object exists.
QUARNEL_TEST_RUN(runI18nTest)

#include "test_i18n.moc"
