/*
 * Checks how UTF-16LE bytes turn into text and text into lines, how a line is encoded for sending,
 * and which peers and socket folders are accepted. The decoder and the splitter are tested apart,
 * and both keep state between calls, so the tests feed one object the same input cut at different
 * places and expect the same result. Further tests bound the memory the splitter holds for a long
 * line, at a cap of 4 code units, at the default cap, and in a child process that runs out of
 * address space. The folder test works on real folders below a temporary one.
 */
#include "runtime/line_splitter.h"
#include "runtime/pipe_endpoint.h"
#include "runtime/utf16_decoder.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace quarnel;

namespace {

// The size of the process's address space now, from /proc/self/statm.
rlim_t mappedBytes() {
    // The first field of statm is the total program size in pages, hence the page size as factor.
    // If the file cannot be opened the result is 0, and a limit built on it would be the extra
    // room alone.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// Writes the low byte of a code unit first, so U+00E9 becomes e9 00. A character outside the BMP
// is two units in a QString: U+1F600 is D83D DE00 and becomes 3d d8 00 de.
QByteArray utf16le(const QString& s) {
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// One splitter takes all the chunks, so an unfinished line or a CR at the end of one chunk still
// counts when the next is fed. What is left after the last chunk goes to pending, if the caller
// asks for it.
QStringList splitAll(const QStringList& chunks, QString* pending = nullptr) {
    LineSplitter splitter;
    QStringList lines;
    for (const QString& c : chunks) splitter.feed(c, [&](const QString& line) { lines << line; });
    if (pending) *pending = splitter.pending();
    return lines;
}

// Accented letters, a character outside the BMP and a zero code unit.
const QString kMixed = QStringLiteral("Fehler: Zugriff verweigert \u00e9\u00e8 ") + QString::fromUcs4(U"\U0001F600\U00010348") +
                       QStringLiteral(" end") + QChar(0) + QStringLiteral("z");

}  // namespace

class TestLineCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitterCutsLinesAtEveryKindOfLineEnd_data() {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("pending");
        QTest::newRow("crlf") << QStringList{"a\r\n"} << QStringList{"a"} << "";
        QTest::newRow("two messages in one chunk") << QStringList{"a\r\nb\r\n"} << QStringList{"a", "b"} << "";
        // The CR ends the line at once, so the LF that opens the next chunk must be swallowed as
        // the rest of the same line end. Otherwise an empty line would appear between a and b.
        QTest::newRow("crlf split across chunks") << QStringList{"a\r", "\nb\r\n"} << QStringList{"a", "b"} << "";
        // The memory of the CR has to outlive a chunk without text.
        QTest::newRow("crlf split with empty chunk between") << QStringList{"a\r", "", "\nb\n"} << QStringList{"a", "b"} << "";
        QTest::newRow("lone lf") << QStringList{"a\nb\n"} << QStringList{"a", "b"} << "";
        // Line b is delivered although nothing follows its CR: the splitter does not wait to see
        // whether an LF comes.
        QTest::newRow("lone cr") << QStringList{"a\rb\r"} << QStringList{"a", "b"} << "";
        QTest::newRow("cr at chunk end then text") << QStringList{"a\r", "b\r\n"} << QStringList{"a", "b"} << "";
        QTest::newRow("empty lines") << QStringList{"a\r\n\r\n\r\nb\r\n"} << QStringList{"a", "", "", "b"} << "";
        // Just CR followed by LF is joined into one line end. Here LF ends a, and CR then ends an
        // empty line.
        QTest::newRow("lf cr is two line ends") << QStringList{"a\n\rb\r\n"} << QStringList{"a", "", "b"} << "";
        QTest::newRow("partial last line waits") << QStringList{"a\r\nbc", "d"} << QStringList{"a"} << "bcd";
        QTest::newRow("line over many chunks") << QStringList{"ab", "cd", "ef\r", "\n"} << QStringList{"abcdef"} << "";
    }
    void splitterCutsLinesAtEveryKindOfLineEnd() {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, pending);
        QString rest;
        QCOMPARE(splitAll(chunks, &rest), lines);
        QCOMPARE(rest, pending);
    }

    // Every way of cutting the byte stream into three reads decodes to the same text.
    // A cap of 4 code units: lines up to 4 pass, longer ones are skipped
    // whole, however the chunks cut them, and the next line is intact.
    void splitterSkipsLinesOverTheCap_data() {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("overlong");
        QTest::newRow("at the cap") << QStringList{"abcd\r\n"} << QStringList{"abcd"} << 0;
        QTest::newRow("one over, in one chunk") << QStringList{"abcde\r\nxy\r\n"} << QStringList{"xy"} << 1;
        // The first two chunks reach the cap of 4 exactly, and e is the fifth unit that makes the
        // line too long. The LF after the split CR must not count as an empty line.
        QTest::newRow("over across chunks") << QStringList{"ab", "cd", "e", "fgh\r", "\nxy\n"} << QStringList{"xy"} << 1;
        QTest::newRow("crlf split after a skipped line") << QStringList{"abcdefgh\r", "\n", "xy\r\n"} << QStringList{"xy"} << 1;
        QTest::newRow("two long lines, each told once") << QStringList{"abcdefgh\nijklmnop\n", "q\n"} << QStringList{"q"} << 2;
        QTest::newRow("empty line after a skipped one") << QStringList{"abcdefgh\n\nz\n"} << QStringList{"", "z"} << 1;
        // The skipped line has no end yet but is already counted: the callback fires when the cap
        // is passed, not when the line ends.
        QTest::newRow("still skipping at the end") << QStringList{"ok\nabcdefgh", "ijk"} << QStringList{"ok"} << 1;
    }
    void splitterSkipsLinesOverTheCap() {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, lines);
        QFETCH(int, overlong);
        LineSplitter splitter(4);
        QStringList got;
        int told = 0;
        for (const QString& c : chunks) {
            splitter.feed(c, [&](const QString& line) { got << line; }, [&](bool) { ++told; });
            // Capacity is checked rather than size, because it shows what the buffer has
            // allocated. It is checked after each chunk, so growth that is given back later is
            // noticed too.
            QVERIFY(splitter.pending().capacity() <= 4);
        }
        QCOMPARE(got, lines);
        QCOMPARE(told, overlong);
    }

    // The real cap: a line of 64 Mi + 1 code units, fed as the reader
    // delivers it, is skipped without holding more than the cap.
    void splitterHoldsNoMoreThanTheDefaultCap() {
        LineSplitter splitter;
        QCOMPARE(splitter.maxLineUnits(), qsizetype(64) * 1024 * 1024);
        const QString chunk(1024 * 1024, u'x');
        QStringList got;
        int told = 0;
        qsizetype mostHeld = 0;
        auto feed = [&](QStringView text) {
            splitter.feed(text, [&](const QString& line) { got << line; }, [&](bool) { ++told; });
            mostHeld = std::max(mostHeld, splitter.pending().capacity());
        };
        // 64 chunks of 1 Mi units make 64 Mi, which is still allowed; the single y below is the
        // first unit too many.
        for (int i = 0; i < 64; ++i) feed(chunk);
        QCOMPARE(told, 0);  // exactly at the cap so far
        feed(u"y");
        QCOMPARE(told, 1);
        QVERIFY(splitter.skipping());
        // The text held so far is released as soon as skipping starts, not when the line ends.
        QCOMPARE(splitter.pending().capacity(), qsizetype(0));
        for (int i = 0; i < 4; ++i) feed(chunk);  // more of the same line
        feed(u"\r\nnext\r\n");
        QCOMPARE(got, QStringList{"next"});
        QCOMPARE(told, 1);
        QVERIFY(mostHeld <= splitter.maxLineUnits());
    }

    // A line the process cannot hold (allocation fails long before the cap)
    // is skipped like an over-long one and the next line comes through. Run
    // in a child whose address space is capped, so only it runs short.
    void splitterSkipsALineItCannotHold() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("sanitizers reserve more address space than the cap allows");
#else
        // The child inherits the whole test process, so it must leave through _exit, which skips
        // exit handlers and never returns to the test run. Its exit code is the result: 0 for
        // success, 10 when the limit could not be set, 11 when the splitter behaved otherwise than
        // expected.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Room for what is mapped now plus 48 MiB: a line of 64 MiB cannot be held.
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            // Only the soft limit changes; the hard one stays as getrlimit read it.
            limit.rlim_cur = mappedBytes() + 48 * 1024 * 1024;
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
            LineSplitter splitter;
            const QString chunk(512, u'x');
            QStringList got;
            int tooLarge = 0, overCap = 0;
            const auto line = [&](const QString& l) { got << l; };
            const auto skipped = [&](bool outOfMemory) { ++(outOfMemory ? tooLarge : overCap); };
            // 131072 chunks of 512 units are 64 Mi units, exactly the default cap. The loop alone
            // therefore cannot make the line too long, and a skip within it must come from failed
            // memory. It stops once skipping begins.
            for (int i = 0; i < 64 * 1024 * 2 && !splitter.skipping(); ++i) splitter.feed(chunk, line, skipped);
            // The text tail still belongs to the skipped line and vanishes with it; next is the
            // first line after it.
            splitter.feed(u"tail\r\nnext\r\n", line, skipped);
            ::_exit(tooLarge == 1 && overCap == 0 && got == QStringList{"next"} ? 0 : 11);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child killed by a signal, for example after an uncaught exception, has no exit code,
        // so this must hold before WEXITSTATUS means anything.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
#endif
    }

    void decoderIsExactAtEveryChunkBoundary() {
        const QByteArray bytes = utf16le(kMixed);
        // kMixed is 40 code units, 80 bytes, which gives 3321 pairs with i <= j. Equal cuts and
        // cuts at either end add empty reads, which must change nothing.
        for (qsizetype i = 0; i <= bytes.size(); ++i) {
            for (qsizetype j = i; j <= bytes.size(); ++j) {
                Utf16LeDecoder d;
                QString text = d.decode(bytes.constData(), size_t(i));
                text += d.decode(bytes.constData() + i, size_t(j - i));
                text += d.decode(bytes.constData() + j, size_t(bytes.size() - j));
                if (text != kMixed) QFAIL(qPrintable(QStringLiteral("cut at %1/%2: %3").arg(i).arg(j).arg(text)));
                // The input ends on a whole character, so no byte may be left over.
                QCOMPARE(d.carried(), size_t(0));
            }
        }
    }

    void decoderCarriesTheIncompletePart_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<int>("carried");
        const QByteArray smile = utf16le(QString::fromUcs4(U"\U0001F600"));
        // The length is given because the bytes contain a zero. 61 00 is a whole unit, and 62
        // waits for its second half.
        QTest::newRow("odd byte") << QByteArray("a\0b", 3) << "a" << 1;
        QTest::newRow("high surrogate") << QByteArray("a\0", 2) + smile.left(2) << "a" << 2;
        // Three bytes are the longest incomplete part: a high surrogate plus half of the unit
        // after it.
        QTest::newRow("high surrogate and a byte") << smile.left(3) << "" << 3;
    }
    void decoderCarriesTheIncompletePart() {
        QFETCH(QByteArray, first);
        QFETCH(QString, firstText);
        QFETCH(int, carried);
        Utf16LeDecoder d;
        QCOMPARE(d.decode(first.constData(), size_t(first.size())), firstText);
        QCOMPARE(d.carried(), size_t(carried));
    }

    void decoderPassesLoneSurrogatesOn() {
        // A high surrogate followed by x, then a low one with nothing before it. Fed byte by byte,
        // the high one is held back until x shows that it has no partner, and must then come out
        // unchanged.
        const QString lone = QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xDE00);
        const QByteArray bytes = utf16le(lone);
        Utf16LeDecoder d;
        QString text;
        for (char b : bytes) text += d.decode(&b, 1);
        QCOMPARE(text, lone);
    }

    void encodedLineIsUtf16LeWithCrLfAndNoBom() {
        const QString text = QStringLiteral("a\u00e9") + QString::fromUcs4(U"\U0001F600");
        // In order: 6100 is a, e900 is U+00E9, 3dd8 00de is the surrogate pair, 0d00 0a00 is CR
        // LF. Empty text still gives the line end.
        QCOMPARE(encodeLineUtf16Le(text), QByteArray::fromHex("6100e9003dd800de0d000a00"));
        QCOMPARE(encodeLineUtf16Le(QString()), QByteArray::fromHex("0d000a00"));
    }

    void trustedPeerIsTheUserOrRoot_data() {
        QTest::addColumn<unsigned>("peer");
        QTest::addColumn<unsigned>("self");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("same user") << 1000u << 1000u << true;
        QTest::newRow("root service") << 0u << 1000u << true;
        QTest::newRow("other user") << 1001u << 1000u << false;
        // The rule is one-sided: uid 0 is accepted by a user, but a process running as uid 0 does
        // not accept a user.
        QTest::newRow("user as root sees other") << 1000u << 0u << false;
    }
    void trustedPeerIsTheUserOrRoot() {
        QFETCH(unsigned, peer);
        QFETCH(unsigned, self);
        QFETCH(bool, trusted);
        QCOMPARE(isTrustedPeerUid(peer, self), trusted);
    }

    void socketFolderMustBePrivate() {
        QTemporaryDir root(QDir::tempPath() + "/folder-XXXXXX");
        QVERIFY(root.isValid());
        std::string reason;

        // Missing: created with 0700.
        const QString fresh = root.filePath("fresh");
        // The argument is the path of a socket; the folder created and checked is its parent.
        QVERIFY(ensurePrivateSocketFolder((fresh + "/quarneld_tx").toStdString(), &reason));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);

        // Writable by others: refused with a reason.
        const QString open = root.filePath("open");
        // The mode is set by a separate chmod because the umask may take bits away from a new
        // folder.
        QVERIFY(QDir().mkdir(open));
        ::chmod(QFile::encodeName(open).constData(), 0777);
        QVERIFY(!ensurePrivateSocketFolder((open + "/quarneld_tx").toStdString(), &reason));
        QVERIFY(reason.find("writable") != std::string::npos);

        // A symbolic link in place of the folder: refused.
        const QString link = root.filePath("link");
        // The link points to the folder accepted above, so a refusal can only come from the link
        // itself.
        QVERIFY(QFile::link(fresh, link));
        QVERIFY(!ensurePrivateSocketFolder((link + "/quarneld_tx").toStdString(), &reason));
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestLineCodec)
#include "test_line_codec.moc"
