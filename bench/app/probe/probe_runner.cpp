/*
 * Reports the first frame of the chosen screen on standard output, then runs commands read as
 * lines from standard input. readInput() splits the input and execute() picks the action, which
 * plays synthetic input or calls the subject while the meter runs and nested event loops keep the
 * window alive. Each command but quit answers with one line, which the driver waits for before
 * going on.
 */
#include "probe/probe_runner.h"

#include "probe/first_paint_watcher.h"
#include "probe/probe_subject.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace quarnel::bench {

namespace {

// A user's pace: one input event per frame.
constexpr int kStepMs = 16;
// Time left after an action for the repaints and work it started.
constexpr int kSettleMs = 300;

// Flushed each time: standard output to a pipe is buffered in full, and the driver would wait for
// a line still held here.
void answer(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A nested event loop rather than a sleep, so that paints, timers and the meter's ticks go on
// meanwhile.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Longest wait for a paint or an answer before going on without it.
constexpr int kGiveUpMs = 20000;

// One notch is 120 units of angle delta, so -1 sends -120. sendEvent() returns after the target
// has handled it, so a slow handler holds up the meter's next tick.
void wheel(QWidget* target, int notches) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void mouse(QWidget* target, QEvent::Type type, QPointF at) {
    // A release reports the buttons still down after it, hence none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

// Without the option the screen is signin; with the option last and no value, it is an empty
// string.
QString firstScreenArgument(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--screen"));
    return at >= 0 ? arguments.value(at + 1) : QStringLiteral("signin");
}

// Must be built before the window is shown, or the first paint may pass before the watcher is
// installed.
ProbeRunner::ProbeRunner(ProbeSubject* subject, const QString& firstScreen, QObject* parent)
    : QObject(parent), subject_(subject), input_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)) {
    auto* watcher = new FirstPaintWatcher(
        [subject, firstScreen](const QWidget* w) { return subject->isScreen(w, firstScreen); }, this);
    connect(watcher, &FirstPaintWatcher::framed, this, [watcher](qint64 ns) {
        answer("frame " + QByteArray::number(ns));
        // deleteLater() because this runs inside the watcher's own signal.
        watcher->deleteLater();
    });
    connect(input_, &QSocketNotifier::activated, this, &ProbeRunner::readInput);
}

void ProbeRunner::readInput() {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
        // The driver is gone.
        input_->setEnabled(false);
        QCoreApplication::exit(0);
        return;
    }
    // A read may end in the middle of a line. After "pan\nzo" the pan runs and "zo" stays here
    // until the rest arrives.
    buffer_.append(chunk, got);
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer_.left(end)).trimmed();
        buffer_.remove(0, end + 1);
        // One command at a time; the next waits until this one has answered.
        input_->setEnabled(false);
        execute(line);
        input_->setEnabled(true);
    }
}

void ProbeRunner::execute(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    const auto stall = [](double ms) { answer("stall_ms " + QByteArray::number(ms, 'f', 2)); };
    if (command == QLatin1String("resize"))
        resize(words.value(1).toInt(), words.value(2).toInt());
    else if (command == QLatin1String("zoom"))
        stall(zoom());
    else if (command == QLatin1String("pan"))
        stall(pan());
    else if (command == QLatin1String("get-log"))
        stall(readLog());
    else if (command == QLatin1String("language"))
        stall(changeLanguage());
    else if (command == QLatin1String("quit"))
        QCoreApplication::exit(0);
    else
        answer("error unknown command " + command.toUtf8());
}

void ProbeRunner::resize(int width, int height) {
    QEventLoop loop;
    // Watches for the map, whichever screen was the first. It is installed before the resize, so a
    // paint caused by it is not missed.
    FirstPaintWatcher watcher([this](const QWidget* w) { return subject_->isScreen(w, QStringLiteral("map")); });
    connect(&watcher, &FirstPaintWatcher::framed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    subject_->window()->resize(width, height);
    loop.exec();
    wait(kSettleMs);
    answer("ok");
}

// Ten notches one way and ten back, 16 ms apart, then the settling time, all under one
// measurement. Without a map the answer is -1.
double ProbeRunner::zoom() {
    QWidget* map = subject_->mapWidget();
    if (!map) return -1;
    meter_.start();
    for (int notches : {1, -1}) {
        for (int i = 0; i < 10; ++i) {
            wheel(map, notches);
            wait(kStepMs);
        }
    }
    wait(kSettleMs);
    return meter_.stopMs();
}

double ProbeRunner::pan() {
    QWidget* map = subject_->mapWidget();
    if (!map) return -1;
    meter_.start();
    // A drag from near the right edge to near the left one.
    const double y = map->height() / 2.0;
    const double from = map->width() * 0.9, to = map->width() * 0.1;
    constexpr int kMoves = 30;
    mouse(map, QEvent::MouseButtonPress, {from, y});
    for (int i = 1; i <= kMoves; ++i) {
        wait(kStepMs);
        // On a map 1000 wide the drag runs from 900 to 100; move 15 of 30 is at 500.
        mouse(map, QEvent::MouseMove, {from + (to - from) * i / kMoves, y});
    }
    mouse(map, QEvent::MouseButtonRelease, {to, y});
    wait(kSettleMs);
    return meter_.stopMs();
}

double ProbeRunner::readLog() {
    meter_.start();
    QEventLoop loop;
    bool arrived = false;
    subject_->readServiceLog([&] {
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
    // The callback may have run already, and a quit() before exec() has no effect: the loop would
    // then last until the give-up timer.
    if (!arrived) loop.exec();
    wait(kSettleMs);
    // Stopped before the dialogs close, so closing them does not count as part of reading the log.
    const double ms = meter_.stopMs();
    subject_->closeDialogs();
    wait(kSettleMs);
    return ms;
}

// Covers the switch to German and the one back; the result is the longest single stall, not their
// sum.
double ProbeRunner::changeLanguage() {
    meter_.start();
    subject_->setGerman(true);
    wait(kSettleMs);
    subject_->setGerman(false);
    wait(kSettleMs);
    return meter_.stopMs();
}

}  // namespace quarnel::bench
