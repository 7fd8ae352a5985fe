#include "ui/components/caret_blink_timeout.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>

namespace quarnel {

namespace {

// Whether the focused widget draws a blinking caret: with none, there is no
// blinking to stop and the quiet time is not counted (no timer wakes the
// process while, say, the map has focus).
bool caretShown(const QObject* focused) {
    if (qobject_cast<const QLineEdit*>(focused)) return true;
    if (const auto* edit = qobject_cast<const QTextEdit*>(focused)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(focused)) return !edit->isReadOnly();
    return false;
}

}  // namespace

CaretBlinkTimeout::CaretBlinkTimeout(QObject* parent, int timeoutMs)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(timeoutMs);
    connect(&idle_, &QTimer::timeout, this, &CaretBlinkTimeout::stop);
    qApp->installEventFilter(this);
    if (caretShown(QApplication::focusWidget())) idle_.start();
}

CaretBlinkTimeout::~CaretBlinkTimeout() { wake(); }

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        wake();
        if (caretShown(QApplication::focusWidget()))
            idle_.start();
        else
            idle_.stop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlinkTimeout::stop() {
    if (stopped_ || flashTime_ <= 0) return;
    stopped_ = true;
    // Zero shows the caret steadily; editors follow the change at once.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretBlinkTimeout::wake() {
    if (!stopped_) return;
    stopped_ = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

}  // namespace quarnel

#include "moc_caret_blink_timeout.cpp"
