#include "runtime/logger.h"

#include <QTest>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

using namespace quarnel;

class TestLogger : public QObject {
    Q_OBJECT

    // Logs through a Logger bound to a file and returns what reached the file.
    template <typename F>
    static QByteArray capture(F&& body) {
        QTemporaryFile file;
        if (!file.open()) qFatal("temp file");
        const int fd = ::open(file.fileName().toLocal8Bit().constData(), O_WRONLY | O_APPEND);
        Logger log(fd);
        body(log);
        ::close(fd);
        file.seek(0);
        return file.readAll();
    }

private Q_SLOTS:
    void tagsAndPlainTextWhenNotATerminal_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("trace") << int(LogLevel::Trace) << QByteArray("[T]  hello\n");
        QTest::newRow("debug") << int(LogLevel::Debug) << QByteArray("[D]  hello\n");
        QTest::newRow("info") << int(LogLevel::Info) << QByteArray("[I]  hello\n");
        QTest::newRow("warning") << int(LogLevel::Warning) << QByteArray("[W]  hello\n");
        QTest::newRow("error") << int(LogLevel::Error) << QByteArray("[E]  hello\n");
        QTest::newRow("fatal") << int(LogLevel::Fatal) << QByteArray("[FATAL]  hello\n");
    }
    void tagsAndPlainTextWhenNotATerminal() {
        QFETCH(int, level);
        QFETCH(QByteArray, expected);
        QCOMPARE(capture([&](Logger& l) { l.log(LogLevel(level), "hello"); }), expected);
    }

    void colourWrapsOnlyTheTag() {
        const std::string line = Logger::formatLine(LogLevel::Error, "boom", true);
        QVERIFY(line.starts_with("\x1b["));
        QVERIFY(line.ends_with("[E]\x1b[0m  boom\n"));
    }

    void jsonObjectIsIndentedInOneWrite() {
        nlohmann::ordered_json obj = {{"method", "get_route"}, {"body", {{"routeId", "abc"}}}};
        const QByteArray out = capture([&](Logger& l) { l.d(obj); });
        QCOMPARE(out, QByteArray("[D]  {\n  \"method\": \"get_route\",\n  \"body\": {\n    \"routeId\": \"abc\"\n  }\n}\n"));
    }

    void jsonArrayIsIndentedAndScalarsArePlain() {
        QCOMPARE(capture([](Logger& l) { l.i(nlohmann::ordered_json::array({1, 2})); }),
                 QByteArray("[I]  [\n  1,\n  2\n]\n"));
        QCOMPARE(capture([](Logger& l) { l.i(nlohmann::ordered_json("text")); }), QByteArray("[I]  text\n"));
    }

    void nonAsciiTextPassesUnchanged() {
        QCOMPARE(capture([](Logger& l) { l.i(QStringLiteral("Grüße 🌍")); }),
                 QByteArray("[I]  Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x8c\x8d\n"));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
