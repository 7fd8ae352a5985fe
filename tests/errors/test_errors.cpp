/*
 * Checks how the error types are built from JSON and turned back into text and JSON. Most cases
 * send a JSON text through parse() into a fromJson and compare the code, message or printed form
 * that comes out. Platform errors are strict about types and take a missing message from the
 * language catalogue, while network layer errors treat an unusable code as no_error. Catalogue
 * texts depend on the shared LocaleSettings, so the case that changes the language sets it back to
 * English before it compares.
 */
#include "errors/exceptions.h"
#include "errors/human_readable_error.h"
#include "i18n/locale_settings.h"
#include "support/test_main.h"

#include <QTest>

using namespace quarnel;

namespace {
Json parse(const QString& text) {
    return Json::parse(text.toStdString());
}
}  // namespace

class TestErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The message is settled in three steps: a non-empty one from the data is kept, otherwise the
    // catalogue text for the code is used, and a code without such a text shows its own name. A
    // null or empty message counts as missing.
    void platformErrorFromData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("code and message") << R"({"platform_code":"ERR_VALIDATION","message":"Bad email"})"
                                          << "ERR_VALIDATION" << "Bad email";
        QTest::newRow("no message, catalogue text")
            << R"({"platform_code":"ERR_USER_EMAIL_PASSWORD_INCORRECT"})" << "ERR_USER_EMAIL_PASSWORD_INCORRECT"
            << "Incorrect email or password.";
        QTest::newRow("empty message, catalogue text") << R"({"platform_code":"ERR_NETWORK","message":""})"
                                                       << "ERR_NETWORK"
                                                       << "Network error, please check your internet connection.";
        QTest::newRow("null message") << R"({"platform_code":"ERR_AUTH_REQUIRED","message":null})" << "ERR_AUTH_REQUIRED"
                                      << "Session expired, please login again.";
        QTest::newRow("code member, no catalogue text") << R"({"code":"ERR_MFA_INVALID","message":""})"
                                                        << "ERR_MFA_INVALID" << "ERR_MFA_INVALID";
        // Here ERR_NETWORK in code is ignored although it is valid; code is read only when
        // platform_code is missing or null, as in the next row.
        QTest::newRow("platform_code wins over code") << R"({"code":"ERR_NETWORK","platform_code":"ERR_MFA_EXPIRED"})"
                                                      << "ERR_MFA_EXPIRED" << "ERR_MFA_EXPIRED";
        QTest::newRow("null platform_code falls back to code") << R"({"platform_code":null,"code":"ERR_NOT_ENOUGH_NODES"})"
                                                               << "ERR_NOT_ENOUGH_NODES"
                                                               << "There are not enough nodes to make a route.";
        // The unknown name itself is dropped: both the code and the message become those of
        // ERR_UNKNOWN, the same as for empty data.
        QTest::newRow("unknown code") << R"({"platform_code":"ERR_SOMETHING_NEW"})" << "ERR_UNKNOWN"
                                      << "Unknown error, please try again.";
        QTest::newRow("empty data") << "{}" << "ERR_UNKNOWN" << "Unknown error, please try again.";
        QTest::newRow("unverified") << R"({"platform_code":"ERR_USER_NOT_VERIFIED"})" << "ERR_USER_NOT_VERIFIED"
                                    << "Account have not yet verified, please check your inbox.";
        QTest::newRow("last value") << R"({"platform_code":"ERR_SSO_SESSION_INVALID"})" << "ERR_SSO_SESSION_INVALID"
                                    << "ERR_SSO_SESSION_INVALID";
    }
    void platformErrorFromData() {
        QFETCH(QString, data);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const auto e = QuarnelAPIException::fromJson(parse(data));
        QCOMPARE(QString::fromLatin1(toWire(e.error())), code);
        QCOMPARE(e.message(), message);
    }

    // The language is carried as an int and cast back in the test, so the enum needs no metatype
    // in this file.
    void fallbackTextFollowsTheCurrentLanguage_data() {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << int(AppLocale::en) << "Incorrect email or password.";
        QTest::newRow("de") << int(AppLocale::de) << "E-Mail-Adresse oder Passwort falsch.";
    }
    void fallbackTextFollowsTheCurrentLanguage() {
        QFETCH(int, locale);
        QFETCH(QString, message);
        LocaleSettings::instance().setLocale(AppLocale(locale));
        const auto e = QuarnelAPIException::fromJson(parse(R"({"platform_code":"ERR_USER_EMAIL_PASSWORD_INCORRECT"})"));
        // Reset before the comparison for two reasons. A failing QCOMPARE returns at once and
        // would leave German on for later cases. It also shows that the text is fixed when the
        // exception is built: the German row still expects German here, with English current
        // again.
        LocaleSettings::instance().setLocale(AppLocale::en);
        QCOMPARE(e.message(), message);
    }

    // A wrong type is an error, unlike null or a missing member, which fall back. Silently
    // ignoring the 13 would turn malformed data into a plausible ERR_UNKNOWN.
    void platformErrorWithWrongTypesFails_data() {
        QTest::addColumn<QString>("data");
        QTest::newRow("numeric platform_code") << R"({"platform_code":13})";
        QTest::newRow("numeric code") << R"({"code":13,"message":"x"})";
        QTest::newRow("numeric message") << R"({"platform_code":"ERR_NETWORK","message":1})";
        QTest::newRow("data not an object") << R"(["ERR_NETWORK"])";
    }
    void platformErrorWithWrongTypesFails() {
        QFETCH(QString, data);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelAPIException::fromJson(parse(data)));
    }

    void platformErrorForms() {
        const auto e = QuarnelAPIException::fromJson(parse(R"({"platform_code":"ERR_NETWORK"})"));
        // Compared as a string, so the member order counts too: platform_code comes first although
        // message sorts before it.
        QCOMPARE(QString::fromStdString(e.toJson().dump()),
                 QStringLiteral(R"({"platform_code":"ERR_NETWORK","message":"Network error, please check your internet connection."})"));
        const QString text =
            QStringLiteral("{platform_code: ERR_NETWORK, message: Network error, please check your internet connection.}");
        QCOMPARE(e.toString(), text);
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }

    // Only a whole JSON number that is a known code is taken. The text "1031" and the floating
    // 1031.0 both give 0, no_error, without throwing; the message is then "no_error" unless the
    // data has one.
    void networkLayerErrorFromData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("known code, no message") << R"({"code":1031})" << 1031 << "tcp_error";
        QTest::newRow("known code with message") << R"({"code":3030,"message":"refused"})" << 3030 << "refused";
        // Differs from platform errors: an empty message that is present stays empty and is not
        // replaced by the code's name.
        QTest::newRow("empty message is kept") << R"({"code":2020,"message":""})" << 2020 << "";
        QTest::newRow("unknown code") << R"({"code":42})" << 0 << "no_error";
        QTest::newRow("code as text") << R"({"code":"1031"})" << 0 << "no_error";
        QTest::newRow("code floating") << R"({"code":1031.0})" << 0 << "no_error";
        QTest::newRow("no code") << R"({"message":"m"})" << 0 << "m";
        // This is the largest unsigned 64-bit value; squeezed into a signed integer it would
        // become -1, so the row checks that it ends as 0 instead.
        QTest::newRow("huge unsigned code") << R"({"code":18446744073709551615})" << 0 << "no_error";
    }
    void networkLayerErrorFromData() {
        QFETCH(QString, data);
        QFETCH(int, code);
        QFETCH(QString, message);
        const auto e = QuarnelSDKException::fromJson(parse(data));
        QCOMPARE(codeOf(e.error()), code);
        QCOMPARE(e.message(), message);
    }

    // The two directions are not alike: fromJson reads the number 1021, while toJson and toString
    // write the name os_permission_error.
    void networkLayerErrorForms() {
        const auto e = QuarnelSDKException::fromJson(parse(R"({"code":1021,"message":"denied"})"));
        QCOMPARE(QString::fromStdString(e.toJson().dump()), QStringLiteral(R"({"code":"os_permission_error","message":"denied"})"));
        QCOMPARE(e.toString(), QStringLiteral("{code: os_permission_error, message: denied}"));
        // The leniency covers the code alone; a message of the wrong type still throws, even
        // beside a valid code.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelSDKException::fromJson(parse(R"({"code":1031,"message":5})")));
    }

    // Each member has its own default, so a null error is replaced while the stack beside it is
    // kept.
    void serviceErrorFromData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "{}" << "{error: Unknown error, stack: Unknown stack trace}";
        QTest::newRow("error only") << R"({"error":"boom"})" << "{error: boom, stack: Unknown stack trace}";
        QTest::newRow("both, nulls") << R"({"error":null,"stack":"at x"})" << "{error: Unknown error, stack: at x}";
    }
    void serviceErrorFromData() {
        QFETCH(QString, data);
        QFETCH(QString, text);
        QCOMPARE(QuarnelServiceError::fromJson(parse(data)).toString(), text);
    }

    void serviceErrorWithWrongTypesFails() {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelServiceError::fromJson(parse(R"({"error":1})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, QuarnelServiceError::fromJson(parse(R"({"stack":[]})")));
    }

    void generalErrorNamesItsType() {
        const GeneralError e(QStringLiteral("Invalid state"));
        QCOMPARE(e.message(), QStringLiteral("Invalid state"));
        QCOMPARE(e.toString(), QStringLiteral("GeneralError: Invalid state"));
    }

    // Caught by reference to the base, so toString must still give the SDK form with code and
    // message; a copy by value would slice that part off.
    void errorsAreCaughtByBaseType() {
        try {
            throw QuarnelSDKException(QuarnelSDKError::io_error, QStringLiteral("x"));
        } catch (const QuarnelException& e) {
            QCOMPARE(e.toString(), QStringLiteral("{code: io_error, message: x}"));
        }
    }

    // The loop needs the enum to run without gaps from 0 to ERR_SSO_SESSION_INVALID; a value added
    // after that one is not covered until the bound moves. Going to the name and back also shows
    // that names are unique, since two codes sharing one could not both return to themselves.
    void codesTravelByName() {
        for (int i = 0; i <= int(QuarnelAPIError::ERR_SSO_SESSION_INVALID); ++i) {
            const auto e = QuarnelAPIError(i);
            QCOMPARE(quarnelAPIErrorFromWire(toWire(e)), std::optional(e));
        }
        // These codes are numbers with gaps between them, such as 1031 and 2020, so samples are
        // checked instead of a counted range.
        QCOMPARE(quarnelSDKErrorFromCode(1031), std::optional(QuarnelSDKError::tcp_error));
        QCOMPARE(QString::fromLatin1(nameOf(QuarnelSDKError::platform_responded_error)),
                 QStringLiteral("platform_responded_error"));
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestErrors)
#include "test_errors.moc"
