#include "ui/components/caret_blink_timeout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace quarnel {

CaretBlinkTimeout::CaretBlinkTimeout(QObject* parent, int timeoutMs)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(timeoutMs);
    connect(&idle_, &QTimer::timeout, this, &CaretBlinkTimeout::stop);
    qApp->installEventFilter(this);
    idle_.start();
}

CaretBlinkTimeout::~CaretBlinkTimeout() { wake(); }

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        wake();
        idle_.start();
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
