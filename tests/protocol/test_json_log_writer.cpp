/*
 * Checks the size-limited JSON text built by JsonLogWriter: values under secret names are masked,
 * and output stops at a byte budget. A table-driven test feeds one parsed value per row through a
 * fresh writer; the others mix raw pieces with large values and check the escaping of odd bytes.
 * Each test writes first, then reads the outcome through text() and cut().
 */
#include "protocol/json_log_writer.h"
#include "support/test_main.h"

#include <QTest>

#include <array>

using namespace quarnel;
using nlohmann::ordered_json;

class TestJsonLogWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this first, then runs the test below once per row, so cells must follow the
    // column order and types. Budgets count UTF-8 bytes, not characters.
    void writesMaskedThenCut_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");

        QTest::newRow("small value as dumped") << R"({"a":[1,2.5,"x\u00e9\n",null,true,{}],"b":-3})" << 4096
                                               << "{\"a\":[1,2.5,\"x\u00e9\\n\",null,true,{}],\"b\":-3}" << false;
        QTest::newRow("masked at any depth, whatever the value")
            << R"({"password":"p","list":[{"password":{"deep":"s"}},{"mfaResponse":7}],"other":"ok"})" << 4096
            << R"({"password":"**","list":[{"password":"**"},{"mfaResponse":"**"}],"other":"ok"})" << false;
        // The text takes 13 bytes: 5 up to the colon, 7 for the quoted digits, 1 for the closing
        // brace. A budget of 12 loses just the brace.
        QTest::newRow("exact fit is not cut") << R"({"a":"12345"})" << 13 << R"({"a":"12345"})" << false;
        QTest::newRow("one byte short is cut") << R"({"a":"12345"})" << 12 << "{\"a\":\"12345\"" << true;
        QTest::newRow("cut inside a long string") << R"({"log":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})" << 14
                                                  << "{\"log\":\"aaaaaa" << true;
        QTest::newRow("cut never splits a character") << "{\"t\":\"\u00e9\u00e9\u00e9\u00e9\u00e9\"}" << 11
                                                      << "{\"t\":\"\u00e9\u00e9" << true;
        // The mask is written instead of the value, then cut: no part of the secret shows.
        QTest::newRow("cut inside a masked value") << R"({"a":"xxxx","password":"topsecret"})" << 26
                                                   << "{\"a\":\"xxxx\",\"password\":\"**" << true;
        QTest::newRow("cut inside a key") << R"({"abcdefgh":1})" << 5 << "{\"abc" << true;
        QTest::newRow("cut at a member boundary") << R"([1,2,3])" << 4 << "[1,2" << true;
    }
    void writesMaskedThenCut() {
        QFETCH(QString, json);
        QFETCH(int, maxBytes);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        static constexpr std::array<std::string_view, 2> kSecrets{"password", "mfaResponse"};
        JsonLogWriter writer(std::size_t(maxBytes), kSecrets, "**");
        writer.value(ordered_json::parse(json.toStdString()));
        QCOMPARE(QString::fromStdString(writer.text()), text);
        QCOMPARE(writer.cut(), cut);
        QVERIFY(writer.text().size() <= std::size_t(maxBytes));
    }

    // A large message: the text holds what fits, made of raw pieces and values alike.
    void largeMessageIsCutToTheBudget() {
        ordered_json data = ordered_json::object();
        data["content"] = std::string(8 * 1024 * 1024, 'l');
        ordered_json many = ordered_json::array();
        for (int i = 0; i < 100000; ++i) many.push_back(i);
        for (const ordered_json& value : {data, many}) {
            JsonLogWriter writer(4096, {}, "**");
            writer.raw("{\"data\":").value(value).raw(",\"errorClass\":\"sdk\"}");
            QVERIFY(writer.cut());
            // Plain ASCII has no character that could straddle the limit, so the budget is filled
            // exactly.
            QCOMPARE(writer.text().size(), std::size_t(4096));
            // The raw prefix is 8 bytes long, so the ninth is the opening bracket of the value.
            QCOMPARE(writer.text().substr(0, 9), value.is_object() ? std::string("{\"data\":{") : std::string("{\"data\":["));
        }
    }

    // Strings are escaped as on the wire; bytes that are not UTF-8 are replaced, not thrown on.
    void stringsAreEscapedAndInvalidBytesReplaced() {
        JsonLogWriter writer(4096, {}, "**");
        // The explicit length makes the string exactly five bytes: q, quote, backslash, 0x01 and
        // 0xff.
        writer.value(ordered_json(std::string("q\"\\\x01\xff", 5)));
        QCOMPARE(QString::fromStdString(writer.text()), QString::fromUtf8("\"q\\\"\\\\\\u0001\xef\xbf\xbd\""));
        QVERIFY(!writer.cut());
    }
};

QUARNEL_TEST_APPLESS_MAIN(TestJsonLogWriter)
#include "test_json_log_writer.moc"
