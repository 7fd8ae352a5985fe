#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

namespace quarnel::sim {

// The service side of the two endpoints: <base>_tx (written to) and
// <base>_rx (read from), one client on each. Lines are UTF-16LE text ending in
// CR LF. A client that comes while one is connected is turned away, as a busy
// pipe would be.
class SimLink : public QObject {
    Q_OBJECT
public:
    explicit SimLink(QString basePath, QObject* parent = nullptr);
    ~SimLink() override;

    // Binds both endpoints. Stale socket files are removed first; a path on
    // which something still answers is refused. Returns the reason on failure.
    bool listen(QString* error);
    // Drops the client and stops listening; the socket files are removed.
    void close();
    bool isListening() const;

    // Closes the client's connections once everything queued is written.
    void dropClient();
    bool hasClient() const;

    // Queues one line (CR LF is appended). Lines written while no client is
    // on "_tx" wait for it while a client is on "_rx", otherwise are dropped.
    void sendLine(const QString& line);

    // Output in pieces of `bytes` bytes (0: whole lines), `pauseMs` apart.
    void setChunking(int bytes, int pauseMs);

    QString txPath() const { return base_ + QStringLiteral("_tx"); }
    QString rxPath() const { return base_ + QStringLiteral("_rx"); }

Q_SIGNALS:
    void lineReceived(const QString& line);
    void clientConnected();
    void clientDisconnected();

private:
    void onTxConnection();
    void onRxConnection();
    void onRxReadyRead();
    void onSocketGone();
    // True when `current` turned out dead and was let go.
    bool replaceIfGone(QPointer<QLocalSocket>& current);
    // Lets go of either half whose peer has left, before a newcomer pairs.
    void dropGoneHalves();
    void writePending();
    void maybeFinishDrop();
    void resetClient();
    void updateLinkState();

    QString base_;
    QLocalServer tx_;
    QLocalServer rx_;
    QPointer<QLocalSocket> txSock_;
    QPointer<QLocalSocket> rxSock_;
    QStringDecoder decoder_{QStringDecoder::Utf16LE};
    QString inbox_;
    bool pendingCR_ = false;
    QByteArray outbox_;
    int chunkBytes_ = 0;
    int chunkPauseMs_ = 2;
    QTimer chunkTimer_;
    bool dropping_ = false;
    bool linkUp_ = false;
};

}  // namespace quarnel::sim
