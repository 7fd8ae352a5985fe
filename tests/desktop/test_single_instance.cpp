// One instance per user: the claim on the local socket, the stale file of a
// crashed instance, and the one-line channel with its limits, against real
// sockets in the test's private runtime folder.
#include "runtime/desktop/instance_command.h"
#include "runtime/desktop/single_instance.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quarnel;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<InstanceCommand>)

namespace {

// Waits for a result from another thread while this one serves the socket.
template <typename T>
T waitServing(std::future<T>& future, int timeoutMs = 10000) {
    // On a time-out, get() below waits on: the test's own time-out ends it.
    (void)QTest::qWaitFor([&] { return future.wait_for(0ms) == std::future_status::ready; }, timeoutMs);
    return future.get();
}

// A peer that writes `bytes`, then reads until the instance closes. Plain
// socket calls: what the instance wrote stays readable even when it closed
// before taking the whole request.
std::future<QByteArray> rawPeer(const QString& path, QByteArray bytes) {
    return std::async(std::launch::async, [path, bytes] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return QByteArray("<no connection>");
        }
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) break;  // the instance closed mid-way through a long request
            at += n;
        }
        QByteArray got;
        char buffer[512];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
        ::close(fd);
        return got;
    });
}

std::future<SingleInstance::Sent> sendLater(const QString& path, InstanceCommand command) {
    return std::async(std::launch::async, [path, command] { return SingleInstance::send(path, command, 5000); });
}

// A Unix socket file that nobody listens on, as a killed instance leaves it.
bool leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(addr.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound && QFileInfo(path).exists();
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    QList<InstanceCommand> handled_;

    // An instance whose handler records the command and answers after a
    // turn of the event loop, as the real operations do.
    std::unique_ptr<SingleInstance> primary() {
        auto instance = std::make_unique<SingleInstance>(path_);
        if (instance->claim() != SingleInstance::Claim::primary) return nullptr;
        instance->setHandler([this](InstanceCommand command) -> QCoro::Task<InstanceReply> {
            handled_ << command;
            co_await QCoro::sleepFor(20ms);
            if (command == InstanceCommand::disconnect) co_return InstanceReply{false, QStringLiteral("not connected")};
            co_return InstanceReply{true, QStringLiteral("did ") + QString::fromLatin1(instanceCommandName(command))};
        });
        return instance;
    }

private Q_SLOTS:
    void init() {
        // Short: inside the private runtime folder the tests run with.
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/si-XXXXXX"));
        QVERIFY(dir_->isValid());
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path_ = dir_->filePath(QStringLiteral("instance"));
        handled_.clear();
    }

    void requestLinesAreReadExactly_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<InstanceCommand>>("expected");
        QTest::newRow("show") << QByteArray("show") << std::optional(InstanceCommand::show);
        QTest::newRow("connect") << QByteArray("connect") << std::optional(InstanceCommand::connect);
        QTest::newRow("disconnect") << QByteArray("disconnect") << std::optional(InstanceCommand::disconnect);
        QTest::newRow("quit, CR LF") << QByteArray("quit\r") << std::optional(InstanceCommand::quit);
        QTest::newRow("empty") << QByteArray() << std::optional<InstanceCommand>();
        QTest::newRow("other case") << QByteArray("Show") << std::optional<InstanceCommand>();
        QTest::newRow("trailing blank") << QByteArray("show ") << std::optional<InstanceCommand>();
        QTest::newRow("with argument") << QByteArray("connect now") << std::optional<InstanceCommand>();
        QTest::newRow("prefix of a word") << QByteArray("dis") << std::optional<InstanceCommand>();
        QTest::newRow("NUL inside") << QByteArray("show\0x", 6) << std::optional<InstanceCommand>();
        QTest::newRow("unknown") << QByteArray("restart") << std::optional<InstanceCommand>();
    }
    void requestLinesAreReadExactly() {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<InstanceCommand>, expected);
        QCOMPARE(parseInstanceCommand(line), expected);
        if (expected) QCOMPARE(instanceCommandName(*expected), line.endsWith('\r') ? line.chopped(1) : line);
    }

    void repliesAreOneBoundedLine() {
        const InstanceReply refused{false, QStringLiteral("Error: line one\nline two")};
        const QByteArray line = encodeInstanceReply(refused);
        QCOMPARE(line, QByteArray("ERR Error: line one line two\n"));
        QCOMPARE(decodeInstanceReply(line.chopped(1)), (InstanceReply{false, QStringLiteral("Error: line one line two")}));
        QCOMPARE(decodeInstanceReply("OK"), (InstanceReply{true, QString()}));
        QCOMPARE(decodeInstanceReply("MAYBE so"), std::nullopt);
        QCOMPARE(decodeInstanceReply("OKAY"), std::nullopt);

        // Cut on a character boundary: two-byte characters across the limit.
        const QByteArray longLine = encodeInstanceReply({true, QString(2000, QChar(0xE9))});
        QVERIFY(longLine.size() <= kMaxInstanceReplyBytes);
        QVERIFY(longLine.endsWith('\n'));
        const QString back = QString::fromUtf8(longLine.chopped(1));
        QVERIFY(!back.contains(QChar::ReplacementCharacter));
        QCOMPARE(back.toUtf8(), longLine.chopped(1));
    }

    // The first claims; a second start finds it and each command reaches it
    // and comes back answered.
    void secondStartFindsTheFirstAndItsCommandsAreAnswered() {
        auto first = primary();
        QVERIFY(first);
        QVERIFY(first->isListening());

        SingleInstance second(path_);
        QCOMPARE(second.claim(), SingleInstance::Claim::secondary);
        QVERIFY(!second.isListening());

        for (InstanceCommand command :
             {InstanceCommand::show, InstanceCommand::connect, InstanceCommand::disconnect, InstanceCommand::quit}) {
            auto future = sendLater(path_, command);
            const SingleInstance::Sent sent = waitServing(future);
            QCOMPARE(sent.status, SingleInstance::Sent::answered);
            if (command == InstanceCommand::disconnect)
                QCOMPARE(sent.reply, (InstanceReply{false, QStringLiteral("not connected")}));
            else
                QCOMPARE(sent.reply,
                         (InstanceReply{true, QStringLiteral("did ") + QString::fromLatin1(instanceCommandName(command))}));
        }
        QCOMPARE(handled_, (QList<InstanceCommand>{InstanceCommand::show, InstanceCommand::connect,
                                                   InstanceCommand::disconnect, InstanceCommand::quit}));
    }

    void anythingButACommandIsRefusedUnhandled_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("unknown word") << QByteArray("restart\n") << QByteArray("ERR unknown request\n");
        QTest::newRow("command with argument") << QByteArray("connect --force\n") << QByteArray("ERR unknown request\n");
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01\n", 5) << QByteArray("ERR unknown request\n");
        QTest::newRow("one long line") << QByteArray(64 * 1024, 'a') + '\n' << QByteArray("ERR request too long\n");
        QTest::newRow("no line end") << QByteArray(4096, 's') << QByteArray("ERR request too long\n");
        // One request per connection: the second line is never read.
        QTest::newRow("two requests") << QByteArray("restart\nshow\n") << QByteArray("ERR unknown request\n");
    }
    void anythingButACommandIsRefusedUnhandled() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        auto first = primary();
        QVERIFY(first);
        auto future = rawPeer(path_, request);
        QCOMPARE(waitServing(future), reply);
        QVERIFY(handled_.isEmpty());

        // The instance still serves the next start.
        auto next = sendLater(path_, InstanceCommand::show);
        QCOMPARE(waitServing(next).status, SingleInstance::Sent::answered);
    }

    // A peer that says nothing is dropped after the request limit; peers
    // beyond the limit are turned away at once, without holding the others up.
    void silentAndSurplusPeersAreDropped() {
        auto first = primary();
        QVERIFY(first);
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < SingleInstance::kMaxPeers; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(path_);
            QVERIFY(silent.back()->waitForConnected(2000));
        }
        QTest::qWait(100);  // all accepted
        auto surplus = rawPeer(path_, QByteArray("show\n"));
        QCOMPARE(waitServing(surplus), QByteArray());
        QVERIFY(handled_.isEmpty());
        // Turning the surplus away left the others waiting for their line.
        for (auto& socket : silent) QCOMPARE(socket->state(), QLocalSocket::ConnectedState);

        for (auto& socket : silent)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 8000);
        // Room again.
        auto next = sendLater(path_, InstanceCommand::show);
        QCOMPARE(waitServing(next).status, SingleInstance::Sent::answered);
    }

    // A crashed instance leaves its socket file: nobody answers there, so the
    // next start replaces it. The file of a live instance is never removed.
    void staleSocketOfACrashedInstanceIsReplaced() {
        QVERIFY(leaveStaleSocket(path_));
        QCOMPARE(SingleInstance::send(path_, InstanceCommand::quit, 2000).status, SingleInstance::Sent::notRunning);

        auto first = primary();
        QVERIFY2(first, "the stale socket was not replaced");
        auto future = sendLater(path_, InstanceCommand::show);
        QCOMPARE(waitServing(future).status, SingleInstance::Sent::answered);

        SingleInstance second(path_);
        QCOMPARE(second.claim(), SingleInstance::Claim::secondary);
        auto again = sendLater(path_, InstanceCommand::show);
        QCOMPARE(waitServing(again).status, SingleInstance::Sent::answered);
    }

    void noInstanceIsNotRunning() {
        QCOMPARE(SingleInstance::send(path_, InstanceCommand::show, 2000).status, SingleInstance::Sent::notRunning);
        auto first = primary();
        QVERIFY(first);
        first.reset();  // a clean end removes the file
        QVERIFY(!QFileInfo::exists(path_));
        QCOMPARE(SingleInstance::send(path_, InstanceCommand::show, 2000).status, SingleInstance::Sent::notRunning);
    }

    // Only this user reaches the socket: a private folder, a private file.
    void socketIsPrivateToTheUser() {
        auto first = primary();
        QVERIFY(first);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path_).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_mode & (S_IRWXG | S_IRWXO), mode_t(0));
        QCOMPARE(st.st_uid, ::getuid());
    }

    void folderOpenToOthersIsRefused() {
        const QString open = dir_->filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkdir(open));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        const QString guard = dir_->filePath(QStringLiteral("guard.lock"));
        SingleInstance instance(open + QStringLiteral("/instance"), guard);
        // It runs without the channel, holding the guard.
        QCOMPARE(instance.claim(), SingleInstance::Claim::unguarded);
        QVERIFY2(instance.errorString().contains(QStringLiteral("writable by other users")),
                 qPrintable(instance.errorString()));
        QVERIFY(!instance.isListening());
        QVERIFY(!QFileInfo::exists(open + QStringLiteral("/instance")));
        // A later start cannot reach it either, but finds the guard taken.
        SingleInstance later(open + QStringLiteral("/instance"), guard);
        QCOMPARE(later.claim(), SingleInstance::Claim::failed);
        QVERIFY2(later.errorString().contains(QStringLiteral("writable by other users")), qPrintable(later.errorString()));
    }

    // The instance that holds the channel holds the guard too: a start whose
    // channel folder another user took does not run beside it.
    void aStartThatCannotUseTheChannelDoesNotRunBesideTheInstance() {
        const QString guard = dir_->filePath(QStringLiteral("guard.lock"));
        SingleInstance first(path_, guard);
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        const QString open = dir_->filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkdir(open));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        SingleInstance second(open + QStringLiteral("/instance"), guard);
        QCOMPARE(second.claim(), SingleInstance::Claim::failed);
    }

    void defaultPathIsInThePrivateRuntimeFolder_data() {
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<QString>("expected");
        const QString fallback = QStringLiteral("/tmp/quarnel-%1/quarnel-orlix.instance").arg(::getuid());
        QTest::newRow("runtime folder") << QByteArray("/run/user/1000") << "/run/user/1000/quarnel-orlix.instance";
        QTest::newRow("none") << QByteArray() << fallback;
        // 107 bytes with the name: still fits.
        const QByteArray fits = "/" + QByteArray(107 - 1 - 1 - 22, 'r');
        QTest::newRow("longest that fits") << fits << QString::fromLatin1(fits) + "/quarnel-orlix.instance";
        QTest::newRow("one byte too long") << fits + 'r' << fallback;
    }
    void defaultPathIsInThePrivateRuntimeFolder() {
        QFETCH(QByteArray, runtime);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        const QString path = SingleInstance::defaultSocketPath();
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(path, expected);
        QVERIFY(path.toLocal8Bit().size() <= SingleInstance::kMaxSocketPathBytes);
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
