/*
 * Checks the text a Logger writes: level tags, colour, JSON layout and UTF-8, and what happens
 * when nobody reads the output. A Logger is bound to a file descriptor, and its lines pass through
 * the LogOutput for that descriptor, which buffers them. The tests therefore flush that output
 * before they close the descriptor and look at the result. Most of them go through capture(),
 * which uses a temporary file; the stalled case uses a pipe.
 */
#include "runtime/log_output.h"
#include "runtime/logger.h"
#include "support/test_main.h"

#include <QRegularExpression>
#include <thread>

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
        // The logger gets a descriptor of its own, so closing it leaves file open for reading
        // back.
        const int fd = ::open(file.fileName().toLocal8Bit().constData(), O_WRONLY | O_APPEND);
        Logger log(fd);
        body(log);
        LogOutput::forFd(fd).flush();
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
        // Logging at this level must return to the caller, as the output is compared afterwards.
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
        // The colour is reset right after the tag, before the two spaces and the message.
        QVERIFY(line.ends_with("[E]\x1b[0m  boom\n"));
    }

    void jsonObjectIsIndentedInOneWrite() {
        // ordered_json keeps the order of insertion, so method stays before body; the plain json
        // type would sort the keys.
        nlohmann::ordered_json obj = {{"method", "get_route"}, {"body", {{"routeId", "abc"}}}};
        const QByteArray out = capture([&](Logger& l) { l.d(obj); });
        QCOMPARE(out, QByteArray("[D]  {\n  \"method\": \"get_route\",\n  \"body\": {\n    \"routeId\": \"abc\"\n  }\n}\n"));
    }

    void jsonArrayIsIndentedAndScalarsArePlain() {
        QCOMPARE(capture([](Logger& l) { l.i(nlohmann::ordered_json::array({1, 2})); }),
                 QByteArray("[I]  [\n  1,\n  2\n]\n"));
        // A string on its own is written without JSON quotes.
        QCOMPARE(capture([](Logger& l) { l.i(nlohmann::ordered_json("text")); }), QByteArray("[I]  text\n"));
    }

    // A reader of the log that stops reading: logging goes on without
    // waiting, lines past the buffer are dropped, and once the reader reads
    // again it gets whole lines and a note of how many are missing.
    void stalledOutputDropsAndCountsInsteadOfWaiting() {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const int lines = 20000;  // about 2 MB: more than the buffer and the pipe hold
        const std::string filler(90, 'x');
        {
            Logger log(fds[1]);
            // Nobody reads yet: a log call that waited would never return.
            for (int i = 0; i < lines; ++i) log.i(std::to_string(i) + " " + filler);
            // Checked before the reader starts, so the loss is due to the stalled pipe alone.
            QVERIFY(LogOutput::forFd(fds[1]).droppedLines() > 0);
            QByteArray got;
            // Reading needs its own thread, since flush() below waits on this one until the output
            // has been taken. The loop ends when read() returns 0, which needs the write end
            // closed: hence flush, close, join, in that order.
            std::thread reader([&] {
                char buffer[65536];
                for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
            });
            QVERIFY(LogOutput::forFd(fds[1]).flush(std::chrono::milliseconds(10000)));
            ::close(fds[1]);
            reader.join();
            ::close(fds[0]);
            QVERIFY(got.endsWith('\n'));
            // The last newline is cut off first, or split() would add an empty line at the end.
            const QList<QByteArray> out = got.chopped(1).split('\n');
            const QRegularExpression note(QStringLiteral("^\\[W\\]  (\\d+) log lines dropped: the log output was not taking them$"));
            qsizetype kept = 0, dropped = 0, last = -1;
            for (const QByteArray& line : out) {
                const auto m = note.match(QString::fromLatin1(line));
                if (m.hasMatch()) {
                    // Summed, because lines may be dropped in more than one stretch, with a note
                    // for each.
                    dropped += m.captured(1).toLongLong();
                    continue;
                }
                QVERIFY2(line.startsWith("[I]  ") && line.endsWith(QByteArray::fromStdString(filler)), line.constData());
                // The number starts at index 5, after the tag and two spaces. In "[I]  17 xxx" the
                // next space is at 7, so 2 characters are taken and n is 17.
                const qsizetype n = line.mid(5, line.indexOf(' ', 5) - 5).toLongLong();
                QVERIFY(n > last);  // in order, none twice
                last = n;
                ++kept;
            }
            // No line may vanish without being counted in a note.
            QCOMPARE(kept + dropped, qsizetype(lines));
            QVERIFY(dropped > 0);
        }
    }

    void nonAsciiTextPassesUnchanged() {
        // The expected literal is split before the e because a hex escape takes in all hex digits
        // that follow, and would read \x9fe as one number.
        QCOMPARE(capture([](Logger& l) { l.i(QStringLiteral("Grüße 🌍")); }),
                 QByteArray("[I]  Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x8c\x8d\n"));
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"
