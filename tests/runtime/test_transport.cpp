#include "runtime/rpc_transport_windows.h"
#include "support/await_task.h"
#include "support/test_main.h"
#include "support/test_peer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <QDeadlineTimer>
#include <QTimer>

#include <any>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace quarnel;
using quarnel::test::LogCapture;
using quarnel::test::TestPeer;

namespace {

// A received message without a line reader: the line itself.
QString lineIn(const std::any& message) { return std::any_cast<QString>(message); }

// A line reader that is only its read function.
template <typename Read>
std::unique_ptr<LineReader> readerOf(Read read) {
    struct Reader : LineReader {
        explicit Reader(Read r) : r(std::move(r)) {}
        std::any read(const QString& line) override { return r(line); }
        Read r;
    };
    return std::make_unique<Reader>(std::move(read));
}

int entriesIn(const char* dir) { return int(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }
int threadCount() { return entriesIn("/proc/self/task"); }
int fdCount() { return entriesIn("/proc/self/fd"); }

// Runs a task to its end; true when it threw E.
template <typename E>
bool throws(QCoro::Task<void> task) {
    try {
        quarnel::test::awaitTask(std::move(task));
    } catch (const E&) {
        return true;
    }
    return false;
}

// A transport with recording handlers on a peer in a private folder.
struct Link {
    QTemporaryDir dir{quarnel::test::scratchRoot() + "/link-XXXXXX"};
    std::string base = (dir.path() + "/quarneld").toStdString();
    QObject owner;
    RPCTransportWindows transport{base};
    QStringList lines;
    int disconnects = 0;

    Link() {
        transport.onReceive(&owner, [this](const std::any& m) { lines << lineIn(m); });
        transport.onDisconnectFromServer(&owner, [this] { ++disconnects; });
    }

    // Starts against `peer` and accepts the client there.
    bool start(TestPeer& peer) {
        quarnel::test::awaitTask(transport.start());
        return peer.acceptClient();
    }
};

// Starts `transport`; sets `failed` when the start fails to connect.
QCoro::Task<void> startExpectingFailure(RPCTransport& transport, bool& failed) {
    try {
        co_await transport.start();
    } catch (const RPCTransportConnectError&) {
        failed = true;
    }
}

// A service that listens on `path` but never accepts: its backlog is filled
// up by connections nobody takes.
class DeafListener {
public:
    explicit DeafListener(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), path.size());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(listener_, 0) < 0) return;
        for (int i = 0; i < 64; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
                const int err = errno;
                ::close(fd);
                full_ = err == EAGAIN;
                return;
            }
            fillers_.push_back(fd);
        }
    }
    ~DeafListener() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    // True once a further connect is refused for a full backlog.
    bool full() const { return full_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    bool full_ = false;
};

}  // namespace

class TestTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void receivedChunksBecomeLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qsizetype>>("cuts");
        QTest::addColumn<QStringList>("lines");

        const QString longText = QString(3000, u'x') + QStringLiteral("\u00e9 end");
        QTest::newRow("longer than one read") << TestPeer::wire(longText) << QList<qsizetype>{} << QStringList{longText};
        QTest::newRow("two messages in one write") << TestPeer::wire("a") + TestPeer::wire("b") << QList<qsizetype>{}
                                                   << QStringList{"a", "b"};
        // "ab" CR | LF: the cut falls between the two halves of the line end.
        QTest::newRow("crlf split") << TestPeer::wire("ab") + TestPeer::wire("c") << QList<qsizetype>{6}
                                    << QStringList{"ab", "c"};
        QTest::newRow("empty line") << TestPeer::wire("a") + TestPeer::wire("") + TestPeer::wire("b") << QList<qsizetype>{}
                                    << QStringList{"a", "", "b"};

        const QString accented = QStringLiteral("Contrase\u00f1a incorrecta");
        QTest::newRow("cut inside a code unit") << TestPeer::wire(accented) << QList<qsizetype>{17}
                                                << QStringList{accented};
        const QString astral = QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("y");
        QTest::newRow("cut between surrogate halves") << TestPeer::wire(astral) << QList<qsizetype>{4}
                                                      << QStringList{astral};
        QTest::newRow("cut inside a surrogate half") << TestPeer::wire(astral) << QList<qsizetype>{3, 5}
                                                     << QStringList{astral};
        // A non-BMP character straddling the 1024-byte read size.
        const QString straddle = QString(511, u'a') + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
        QTest::newRow("surrogate pair at the read size") << TestPeer::wire(straddle) << QList<qsizetype>{}
                                                         << QStringList{straddle};
    }
    void receivedChunksBecomeLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qsizetype>, cuts);
        QFETCH(QStringList, lines);
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        QVERIFY(peer.sendSplit(bytes, std::vector<qsizetype>(cuts.begin(), cuts.end())));
        QTRY_COMPARE(link.lines, lines);
    }

    void sentMessagesArriveInOrderAsUtf16LeLines() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        const QStringList messages{QStringLiteral("{\"a\":1}"), QStringLiteral("Gr\u00fc\u00dfe ") + QString::fromUcs4(U"\U0001F600"),
                                   QString(5000, u'z')};
        for (const QString& m : messages) link.transport.send(m);
        for (const QString& m : messages) QCOMPARE(peer.readLine(), std::optional<QString>(m));
    }

    void startWithoutServiceFailsAndLeavesNothingBehind_data() {
        QTest::addColumn<bool>("txExists");
        QTest::addColumn<int>("createFileFailures");
        QTest::newRow("no service") << false << 2;
        QTest::newRow("only the reading pipe") << true << 1;
    }
    void startWithoutServiceFailsAndLeavesNothingBehind() {
        QFETCH(bool, txExists);
        QFETCH(int, createFileFailures);
        Link link;
        std::optional<TestPeer> peer;
        if (txExists) {
            peer.emplace(link.base);
            ::unlink((link.base + "_rx").c_str());
        }
        LogCapture log;
        const int threadsBefore = threadCount();
        const int fdsBefore = fdCount();
        QVERIFY(throws<RPCTransportConnectError>(link.transport.start()));
        QCOMPARE(log.count("[E]  Failed to CreateFile, result = -1"), createFileFailures);
        QCOMPARE(log.count("[D]  RPCTransportWindows: Started"), 1);
        QCOMPARE(log.count("RPCTransportWindows: Ready"), 0);
        QCOMPARE(link.transport.state(), RPCTransportWindows::State::Failed);
        QCOMPARE(link.disconnects, 1);
        QCOMPARE(threadCount(), threadsBefore);
        QCOMPARE(fdCount(), fdsBefore);
        if (peer) {
            QVERIFY(peer->acceptTx(1000));  // the reading pipe had been opened...
            QVERIFY(peer->clientClosed(1000));  // ...and is closed again
        }
    }

    // Opening is bounded: a service that accepts nothing fails the start
    // like a missing one, with the reason in the log.
    void serviceThatAcceptsNothingFailsTheStart() {
        Link link;
        DeafListener tx(link.base + "_tx"), rx(link.base + "_rx");
        QVERIFY(tx.full() && rx.full());
        const int threadsBefore = threadCount();
        LogCapture log;
        QVERIFY(throws<RPCTransportConnectError>(link.transport.start()));
        QCOMPARE(log.count("[E]  Cannot open service socket " + QString::fromStdString(link.base) +
                           "_tx: no connection accepted within 2000 ms"), 1);
        QCOMPARE(log.count("_rx: no connection accepted within 2000 ms"), 1);
        QCOMPARE(log.count("[E]  Failed to CreateFile, result = -1"), 2);
        QCOMPARE(link.transport.state(), RPCTransportWindows::State::Failed);
        QCOMPARE(link.disconnects, 1);
        QCOMPARE(threadCount(), threadsBefore);
    }

    // stop() while opening waits on a deaf service ends the wait instead of
    // sitting it out.
    void stopDuringABoundedOpenDoesNotWaitForIt() {
        Link link;
        DeafListener tx(link.base + "_tx"), rx(link.base + "_rx");
        QVERIFY(tx.full() && rx.full());
        LogCapture log;
        bool startFailed = false;
        auto starting = startExpectingFailure(link.transport, startFailed);
        quarnel::test::awaitTask(link.transport.stop());
        QTRY_VERIFY(startFailed);
        QCOMPARE(log.count("no connection accepted within"), 0);  // cancelled, not timed out
        QCOMPARE(log.count("[E]"), 2);  // the two failed opens, nothing about handlers
    }

    // A socket path longer than sun_path is an unreachable service, not a crash.
    void tooLongSocketPathFailsLikeAMissingService() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/link-XXXXXX");
        const std::string base = (dir.path() + "/" + QString(120, u'q')).toStdString();
        RPCTransportWindows transport(base);
        LogCapture log;
        QVERIFY(throws<RPCTransportConnectError>(transport.start()));
        const QString limit = QStringLiteral(" bytes, at most %1)").arg(sizeof(sockaddr_un::sun_path) - 1);
        QCOMPARE(log.count(QStringLiteral("_tx: socket path too long (%1").arg(base.size() + 3) + limit), 1);
        QCOMPARE(log.count(QStringLiteral("_rx: socket path too long (%1").arg(base.size() + 3) + limit), 1);
        QCOMPARE(log.count("[E]  Failed to CreateFile, result = -1"), 2);
    }

    // The owner that stops the link needs no telling: no error line, with or
    // without a disconnect handler.
    void deliberateStopLogsNoError_data() {
        QTest::addColumn<bool>("withHandler");
        QTest::newRow("with a disconnect handler") << true;
        QTest::newRow("without one") << false;
    }
    void deliberateStopLogsNoError() {
        QFETCH(bool, withHandler);
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/link-XXXXXX");
        const std::string base = (dir.path() + "/quarneld").toStdString();
        TestPeer peer(base);
        RPCTransportWindows transport(base);
        QObject owner;
        int disconnects = 0;
        if (withHandler) transport.onDisconnectFromServer(&owner, [&] { ++disconnects; });
        LogCapture log;
        quarnel::test::awaitTask(transport.start());
        QVERIFY(peer.acceptClient());
        quarnel::test::awaitTask(transport.stop());
        QCOMPARE(log.count("RPCTransportWindows: Stopped I/O threads"), 1);
        QCOMPARE(log.count("[E]"), 0);
        QCOMPARE(disconnects, withHandler ? 1 : 0);
    }

    void serviceStoppingEndsTheLinkOnce() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        LogCapture log;
        peer.hangUp();
        QTRY_COMPARE(link.disconnects, 1);
        QCOMPARE(link.transport.state(), RPCTransportWindows::State::Stopped);
        const QString text = log.text();
        const auto readError = text.indexOf("[E]  pipeRX Read error, result = 0, lastError = ");
        const auto stopping = text.indexOf("[D]  RPCTransportWindows: Stopping...");
        const auto stopped = text.indexOf("[D]  RPCTransportWindows: Stopped I/O threads");
        QVERIFY(readError >= 0);
        QVERIFY(readError < stopping);
        QVERIFY(stopping < stopped);

        // Nothing more is sent, and the disconnect is not reported again.
        link.transport.send("late");
        QCOMPARE(log.count("[D]  RPCTransportWindows: no sendingThread, ignoring send"), 1);
        quarnel::test::awaitTask(link.transport.stop());
        QTest::qWait(50);
        QCOMPARE(link.disconnects, 1);
    }

    void writeFailureEndsTheLink() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        LogCapture log;
        peer.closeReadSide();
        link.transport.send("lost");
        QTRY_COMPARE(link.disconnects, 1);
        QCOMPARE(log.count("[E]  pipeTX Failed to send data, result = 0"), 1);
        QCOMPARE(log.count("RPCTransportWindows: Stopped I/O threads"), 1);
    }

    void stopCancelsBothPipesAndReportsTheDisconnect() {
        Link link;
        TestPeer peer(link.base);
        const int threadsBefore = threadCount();
        QVERIFY(link.start(peer));
        LogCapture log;
        quarnel::test::awaitTask(link.transport.stop());
        QCOMPARE(log.count("[D]  RPCTransportWindows: CancelIoEx "), 2);
        QCOMPARE(log.count("RPCTransportWindows: Stopped I/O threads"), 1);
        QCOMPARE(link.disconnects, 1);
        QCOMPARE(threadCount(), threadsBefore);
        QVERIFY(peer.clientClosed());
        // Receive handlers are gone: a line sent meanwhile reaches nobody.
        QVERIFY(link.lines.isEmpty());
    }

    void sendBeforeStartIsDropped() {
        Link link;
        TestPeer peer(link.base);
        {
            LogCapture log;
            link.transport.send("early");
            QCOMPARE(log.count("[D]  RPCTransportWindows: no sendingThread, ignoring send"), 1);
        }
        QVERIFY(link.start(peer));
        link.transport.send("after");
        QCOMPARE(peer.readLine(), std::optional<QString>("after"));
    }

    void missingHandlersAreLogged() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/link-XXXXXX");
        const std::string base = (dir.path() + "/quarneld").toStdString();
        TestPeer peer(base);
        RPCTransportWindows transport(base);
        LogCapture log;
        quarnel::test::awaitTask(transport.start());
        QVERIFY(peer.acceptClient());
        peer.sendLine("nobody listens");
        QTRY_COMPARE(log.count("[E]  RPCTransportWindows: onReceive is not yet called"), 1);
        peer.hangUp();
        QTRY_COMPARE(log.count("[E]  RPCTransportWindows: onDisconnectFromServer is not yet called"), 1);
    }

    void handlersRunOncePerReceiverInRegistrationOrder() {
        Link link;
        TestPeer peer(link.base);
        QStringList calls;
        QObject first, second;
        auto* gone = new QObject;
        link.transport.onReceive(&second, [&](const std::any& m) { calls << "second:" + lineIn(m); });
        link.transport.onReceive(&first, [&](const std::any& m) { calls << "first:" + lineIn(m); });
        link.transport.onReceive(&second, [&](const std::any& m) { calls << "second again:" + lineIn(m); });
        link.transport.onReceive(gone, [&](const std::any& m) { calls << "gone:" + lineIn(m); });
        delete gone;
        int firstDisconnects = 0;
        link.transport.onDisconnectFromServer(&first, [&] { firstDisconnects += 100; });
        link.transport.onDisconnectFromServer(&first, [&] { firstDisconnects += 1; });  // replaces
        QVERIFY(link.start(peer));
        peer.sendLine("x");
        QTRY_COMPARE(calls, (QStringList{"second:x", "first:x"}));
        peer.hangUp();
        QTRY_COMPARE(link.disconnects, 1);
        QCOMPARE(firstDisconnects, 1);
    }

    void platformTransportUsesTheConfiguredPath() {
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/link-XXXXXX");
        const QByteArray base = (dir.path() + "/svc").toLocal8Bit();
        qputenv("QUARNEL_RPC_PATH", base);
        TestPeer peer(base.toStdString());
        auto transport = getRPCTransportCurrentPlatform();
        QStringList lines;
        QObject owner;
        transport->onReceive(&owner, [&](const std::any& m) { lines << lineIn(m); });
        quarnel::test::awaitTask(transport->start());
        qunsetenv("QUARNEL_RPC_PATH");
        QVERIFY(peer.acceptClient());
        peer.sendLine("hello");
        QTRY_COMPARE(lines, QStringList{"hello"});
    }

    // Lines are read on the reader thread, in order; every handler gets the
    // very same reading, so a line is read once however many handlers look.
    void lineReaderRunsOnTheReaderThreadOncePerLine() {
        struct Reading {
            QString line;
            std::thread::id thread;
        };
        QTemporaryDir dir(quarnel::test::scratchRoot() + "/link-XXXXXX");
        const std::string base = (dir.path() + "/quarneld").toStdString();
        TestPeer peer(base);
        RPCTransportWindows transport(base);
        transport.setLineReader(readerOf([](const QString& line) { return std::any(Reading{line, std::this_thread::get_id()}); }));
        QList<Reading> readings;
        QList<const Reading*> seenFirst, seenSecond;
        QObject first, second;
        transport.onReceive(&first, [&](const std::any& m) {
            readings << std::any_cast<const Reading&>(m);
            seenFirst << &std::any_cast<const Reading&>(m);
        });
        transport.onReceive(&second, [&](const std::any& m) { seenSecond << &std::any_cast<const Reading&>(m); });
        quarnel::test::awaitTask(transport.start());
        QVERIFY(peer.acceptClient());
        const QString big = QString(300000, u'b');
        QVERIFY(peer.sendRaw(TestPeer::wire("one") + TestPeer::wire(big) + TestPeer::wire("three")));
        QTRY_COMPARE(readings.size(), 3);
        QCOMPARE(readings[0].line, "one");
        QCOMPARE(readings[1].line, big);
        QCOMPARE(readings[2].line, "three");
        for (const Reading& r : readings) {
            QVERIFY(r.thread != std::this_thread::get_id());
            QCOMPARE(r.thread, readings[0].thread);
        }
        // Both handlers of a message run before the next message: within one
        // message an equal address is the same object, not a copy.
        QCOMPARE(seenSecond, seenFirst);
    }

    // A reader that throws costs its line only: logged without the line's
    // text, and the link goes on.
    void failingLineReaderDropsOnlyItsLine() {
        Link link;
        TestPeer peer(link.base);
        QStringList lines;
        QObject owner;
        link.transport.setLineReader(readerOf([](const QString& line) -> std::any {
            if (line.startsWith("bad")) throw std::runtime_error("unreadable");
            return line;
        }));
        LogCapture log;
        QVERIFY(link.start(peer));
        QVERIFY(peer.sendLine("bad s3cret"));
        QVERIFY(peer.sendLine("good"));
        QTRY_COMPARE(link.lines, QStringList{"good"});
        QCOMPARE(log.count("[E]  RPCTransportWindows: the line reader failed on a line ("), 1);
        QVERIFY(!log.text().contains("s3cret"));
        QCOMPARE(link.transport.state(), RPCTransportWindows::State::Running);
    }

    // The owner's notes reach the reader thread's line reader as messages,
    // each before any line that ends after it was sent; none before start().
    void notesReachTheLineReaderBeforeLaterLines() {
        struct NoteTaker : LineReader {
            QStringList notes;
            std::any read(const QString& line) override { return line + " after " + notes.join(","); }
            void take(std::any note) override { notes << std::any_cast<QString>(note); }
        };
        Link link;
        TestPeer peer(link.base);
        link.transport.setLineReader(std::make_unique<NoteTaker>());
        link.transport.tellLineReader(QString("early"));
        QVERIFY(link.start(peer));
        link.transport.tellLineReader(QString("a"));
        QVERIFY(peer.sendLine("x"));
        QTRY_COMPARE(link.lines, QStringList{"x after a"});
        link.transport.tellLineReader(QString("b"));
        link.transport.tellLineReader(QString("c"));
        QVERIFY(peer.sendLine("y"));
        QTRY_COMPARE(link.lines, (QStringList{"x after a", "y after a,b,c"}));
    }

    // The reader thread takes the reader over at start(): a later reader would not
    // be used, so it is refused where it is set.
    void lineReaderSetAfterStartIsRefused() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        LogCapture log;
        link.transport.setLineReader(readerOf([](const QString&) { return std::any(42); }));
        QCOMPARE(log.count("[E]  RPCTransportWindows: the line reader is set before start(), ignoring"), 1);
        QVERIFY(peer.sendLine("plain"));
        QTRY_COMPARE(link.lines, QStringList{"plain"});
    }

    void destroyingARunningTransportEndsItsThreads() {
        const int threadsBefore = threadCount();
        {
            Link link;
            TestPeer peer(link.base);
            QVERIFY(link.start(peer));
            QCOMPARE(threadCount(), threadsBefore + 2);
        }
        QCOMPARE(threadCount(), threadsBefore);
    }

    // A service that writes faster than the owning thread takes its lines:
    // the queue stops at its bound and the service waits on its full pipe;
    // once the owner turns again every line arrives, in order.
    void floodWaitsForTheOwnerAndLosesNothing() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        const int count = 40000;  // about 1 MB: more than the socket holds
        QByteArray wire;
        for (int i = 0; i < count; ++i) wire += TestPeer::wire(QStringLiteral("line %1").arg(i));
        std::atomic<bool> written{false};
        std::thread writer([&] {
            peer.sendRaw(wire);
            written = true;
        });
        // The owner is busy: no event is handled for a while.
        QDeadlineTimer busy(400);
        while (!busy.hasExpired() && link.transport.queuedMessages() < RPCTransportWindows::kMaxQueuedMessages)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCOMPARE(link.transport.queuedMessages(), RPCTransportWindows::kMaxQueuedMessages);
        QVERIFY(!written);  // the rest waits with the service
        QTRY_VERIFY_WITH_TIMEOUT(written.load(), 20000);
        writer.join();
        QTRY_COMPARE_WITH_TIMEOUT(link.lines.size(), qsizetype(count), 20000);
        for (int i = 0; i < count; i += 997) QCOMPARE(link.lines[i], QStringLiteral("line %1").arg(i));
        QCOMPARE(link.lines.last(), QStringLiteral("line %1").arg(count - 1));
    }

    // Lines that take long to handle are handled a budget at a time: other
    // events (a timer here; paint and input in the application) run between.
    void slowHandlersLetTheEventLoopTurn() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        int handled = 0;
        int handledWhenTimerRan = -1;
        QObject owner;
        link.transport.onReceive(&owner, [&](const std::any&) {
            if (++handled == 1) QTimer::singleShot(0, &owner, [&] { handledWhenTimerRan = handled; });
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        });
        const int count = 400;  // 200 ms of handling, 40 budgets
        QByteArray wire;
        for (int i = 0; i < count; ++i) wire += TestPeer::wire(QStringLiteral("slow %1").arg(i));
        QVERIFY(peer.sendRaw(wire));
        QTRY_COMPARE_WITH_TIMEOUT(handled, count, 10000);
        QVERIFY(handledWhenTimerRan > 0);
        QVERIFY2(handledWhenTimerRan < count / 2, qPrintable(QString::number(handledWhenTimerRan)));
    }

    // Stopping while the reader waits for room on a full queue ends the
    // link at once; the lines still queued are not delivered.
    void stopWhileTheQueueIsFullEndsTheLink() {
        Link link;
        TestPeer peer(link.base);
        QVERIFY(link.start(peer));
        QByteArray wire;
        for (int i = 0; i < 5000; ++i) wire += TestPeer::wire(QStringLiteral("line %1").arg(i));
        std::thread writer([&] { peer.sendRaw(wire); });
        QDeadlineTimer busy(2000);
        while (!busy.hasExpired() && link.transport.queuedMessages() < RPCTransportWindows::kMaxQueuedMessages)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCOMPARE(link.transport.queuedMessages(), RPCTransportWindows::kMaxQueuedMessages);
        quarnel::test::awaitTask(link.transport.stop());
        QCOMPARE(link.transport.state(), RPCTransportWindows::State::Stopped);
        QCOMPARE(link.disconnects, 1);
        QCOMPARE(link.lines.size(), qsizetype(0));
        writer.join();  // its write failed once the client closed its end
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
