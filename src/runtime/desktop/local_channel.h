#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace quarnel {

// A private stream channel between starts of the application on one machine:
// a Unix-domain socket in a folder only the user can enter, a named pipe
// open to the user only on Windows. Small on purpose: each connection carries
// one short request and one short reply.

// One accepted connection, owned by its server until it closes; it deletes
// itself once closed.
class LocalChannelPeer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // What arrived so far: at most the server's read limit is kept, the rest
    // waits in the system's buffer.
    virtual QByteArray received() const = 0;
    // Writes `bytes` and closes once they are out.
    virtual void replyAndClose(const QByteArray& bytes) = 0;
    // Closes at once, dropping whatever is unsent.
    virtual void abort() = 0;

signals:
    void readyRead();
    void closed();
};

class LocalChannelServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Listens on `path` (replacing a socket file left there), or returns
    // null with `error` set. Each peer keeps at most `readLimit` bytes.
    static std::unique_ptr<LocalChannelServer> listen(const QString& path, qsizetype readLimit, QString* error);

signals:
    // A new connection, a child of the server until it closes.
    void peerArrived(LocalChannelPeer* peer);
};

// Whether the folder that holds `path` is the user's alone: a real folder
// (no symbolic link) owned by the user that nobody else may write to. Any
// other local user could otherwise put their own socket there first. A
// missing folder passes (nobody listens in it). Windows: always true.
bool localChannelFolderIsPrivate(const QString& path, QString* why);

// Whether an instance listens on `path`, asked within `timeoutMs`.
struct LocalProbe {
    enum Status {
        answers,  // a process of this user accepted
        nobody,   // nothing listens there (no file, or connection refused)
        unknown,  // neither can be told (full backlog, time-out, a stranger): `error` says why
    } status = unknown;
    QString error;
};
LocalProbe probeLocalChannel(const QString& path, int timeoutMs);

// The client side, blocking (no event loop needed): connects to `path`,
// writes `request` and reads up to the first line feed within `timeoutMs`.
// Nothing is written unless the folder is private and the process that
// accepted runs as this user.
struct LocalExchange {
    enum Status {
        answered,    // `line` holds the reply line without its line feed
        notRunning,  // nobody listens on the path
        failed,      // `error` says why
    } status = failed;
    QByteArray line;
    QString error;
};
LocalExchange exchangeLine(const QString& path, const QByteArray& request, qsizetype maxReplyBytes, int timeoutMs);

}  // namespace quarnel
