#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace quarnel::bench {

// Event-loop latency of the thread it lives on: a 1 ms timer notes how late
// each tick comes; the longest lateness is the longest stall of the thread.
class LatenessMeter : public QObject {
    Q_OBJECT
public:
    explicit LatenessMeter(QObject* parent = nullptr);

    void start();
    // Stops and returns the longest lateness in milliseconds.
    double stopMs();

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 maxLateNs_ = 0;
};

}  // namespace quarnel::bench
