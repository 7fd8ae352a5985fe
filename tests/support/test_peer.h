#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarnel::test {

// Where a test keeps its sockets and scratch files: the test's private
// runtime folder (inside the build folder), else the system temp folder.
QString scratchRoot();

// A scripted stand-in for the service on real Unix-domain sockets: binds and
// listens on <base>_tx (it writes there) and <base>_rx (it reads there), and
// takes one client on each, as the service does.
//
// All calls block with a time-out and are meant for the test's own thread;
// the responder runs on a thread of its own.
class TestPeer {
public:
    // Binds both sockets under `basePath` (its folder must exist).
    explicit TestPeer(std::string basePath);
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    const std::string& basePath() const { return base_; }

    // Accepts the client on both sockets; false on time-out.
    bool acceptClient(int timeoutMs = 5000);
    // Accepts the client on "_tx" only.
    bool acceptTx(int timeoutMs = 5000);

    // Writes bytes to the client as they are.
    bool sendRaw(const QByteArray& bytes);
    // Writes the bytes in pieces cut at the given byte offsets, pausing between
    // pieces so the client's reads see the cuts.
    bool sendSplit(const QByteArray& bytes, const std::vector<qsizetype>& cuts, int pauseMs = 30);
    // One message: UTF-16LE text and CR LF.
    bool sendLine(const QString& text);

    // The next line the client wrote (without line end), or nothing on time-out
    // or when the client hung up.
    std::optional<QString> readLine(int timeoutMs = 5000);

    // Answers every request line on a background thread: `answer` gets the
    // request line and returns the lines to write back (maybe none). Ends when
    // the client hangs up or the peer is destroyed.
    void startResponder(std::function<std::vector<QString>(const QString& request)> answer);
    // The same, with the reply given as the bytes to write (already on the wire).
    void startRawResponder(std::function<QByteArray(const QString& request)> answer);
    void stopResponder();

    // Closes the client connections and both listening sockets: the service
    // went away.
    void hangUp();

    // Closes only the connection the peer reads from ("_rx"): the client's
    // next write fails.
    void closeReadSide();

    // Whether the client closed its end of the "_rx" socket (read returns 0).
    bool clientClosed(int timeoutMs = 5000);

    // UTF-16LE bytes of `text` followed by CR LF.
    static QByteArray wire(const QString& text);

private:
    std::optional<QString> takeLine();

    std::string base_;
    int listenTx_ = -1, listenRx_ = -1;
    int tx_ = -1, rx_ = -1;
    QByteArray inbound_;  // bytes read from "_rx", not yet a full line
    std::thread responder_;
    std::atomic<bool> responderStop_{false};
};

// Captures everything written to standard output (the log) while alive, and
// echoes it to the real standard output when it ends.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The captured text so far.
    QString text() const;
    // Captured lines that contain `fragment`.
    QStringList linesContaining(const QString& fragment) const;
    int count(const QString& fragment) const { return int(linesContaining(fragment).size()); }

private:
    int savedFd_ = -1;
    std::string path_;
};

}  // namespace quarnel::test
