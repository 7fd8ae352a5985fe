/*
 * Filters the whole application's events until a matching widget paints, then emits framed() once
 * with the time at which the event loop is back.
 */
#include "probe/first_paint_watcher.h"

#include "probe/monotonic_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quarnel::bench {

FirstPaintWatcher::FirstPaintWatcher(Match matches, QObject* parent) : QObject(parent), matches_(std::move(matches)) {
    QCoreApplication::instance()->installEventFilter(this);
}

FirstPaintWatcher::~FirstPaintWatcher() {
    if (!seen_) QCoreApplication::instance()->removeEventFilter(this);
}

// Walks up the parents, since a child's paint may be the first one seen.
bool FirstPaintWatcher::matchesOrInside(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget())
        if (matches_(widget)) return true;
    return false;
}

bool FirstPaintWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        matchesOrInside(static_cast<QWidget*>(watched))) {
        seen_ = true;
        // Later paints are not filtered, and framed() cannot fire twice.
        QCoreApplication::instance()->removeEventFilter(this);
        // The paint of this widget is part of a frame still being drawn.
        QTimer::singleShot(0, this, [this] { Q_EMIT framed(monotonicNs()); });
    }
    // Never consumes the event, so the widget still paints.
    return false;
}

}  // namespace quarnel::bench
