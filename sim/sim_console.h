#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace quarnel::sim {

class SimService;

// Commands on standard input, one per line, each answered on standard output
// with "OK <command>" or "ERR <reason>"; the service's notices go there too.
class SimConsole : public QObject {
    Q_OBJECT
public:
    SimConsole(SimService* service, bool quitOnEof, QObject* parent = nullptr);

    static void print(const QString& line);

    // Runs one command line; returns the reply line.
    QString execute(const QString& line);

Q_SIGNALS:
    void quitRequested();

private:
    void onReadable();

    SimService* service_;
    bool quitOnEof_;
    QSocketNotifier notifier_;
    QByteArray buffer_;
};

}  // namespace quarnel::sim
