#pragma once

#include "probe/lateness_meter.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace quarnel::bench {

class ProbeSubject;

// Runs the driver's commands, one per line on standard input, and answers each
// with one line on standard output:
//   resize <w> <h>   -> "ok" once the "map" screen (or the window) has painted
//   zoom             -> "stall_ms <ms>": 10 wheel steps in, then 10 out
//   pan              -> "stall_ms <ms>": a drag across the map
//   get-log          -> "stall_ms <ms>": the service log is read
//   language         -> "stall_ms <ms>": German, then back to English
//   quit
// The first frame of the screen named at start is reported unasked as
// "frame <monotonic ns>".
class ProbeRunner : public QObject {
    Q_OBJECT
public:
    ProbeRunner(ProbeSubject* subject, const QString& firstScreen, QObject* parent = nullptr);

private:
    void readInput();
    void execute(const QString& line);
    void resize(int width, int height);
    double zoom();
    double pan();
    double readLog();
    double changeLanguage();

    ProbeSubject* subject_;
    QSocketNotifier* input_;
    QByteArray buffer_;
    LatenessMeter meter_;
};

// Reads the first screen's name from "--screen <name>" (default "signin").
QString firstScreenArgument(const QStringList& arguments);

}  // namespace quarnel::bench
