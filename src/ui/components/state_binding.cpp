#include "ui/components/state_binding.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

namespace quarnel {

ViewPlace::ViewPlace(QWidget* root) : root_(root) {
    if (!root) return;
    // The window's focus child counts too: while the window is inactive it
    // is where focus returns.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !root->isAncestorOf(focus)) focus = root->window()->focusWidget();
    if (focus && root->isAncestorOf(focus)) focusPath_ = pathOf(focus);
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (area->objectName().isEmpty()) continue;
        scroll_.append({pathOf(area), area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
    }
}

void ViewPlace::restore() const {
    if (!root_) return;
    if (!focusPath_.isEmpty()) {
        if (QWidget* w = find(focusPath_); w && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
    }
    applyScroll();
    if (!scroll_.isEmpty()) QTimer::singleShot(0, root_.data(), [copy = *this] { copy.applyScroll(); });
}

QStringList ViewPlace::pathOf(QWidget* w) const {
    QStringList path;
    for (QWidget* p = w; p && p != root_; p = p->parentWidget())
        if (!p->objectName().isEmpty()) path.prepend(p->objectName());
    return path;
}

QWidget* ViewPlace::find(const QStringList& path) const {
    // The innermost named widget whose named ancestors match the path. The
    // old widgets may still be there, hidden and waiting for deleteLater():
    // the shown one wins.
    QWidget* hidden = nullptr;
    for (QWidget* w : root_->findChildren<QWidget*>(path.last())) {
        if (pathOf(w) != path) continue;
        if (w->isVisibleTo(root_)) return w;
        if (!hidden) hidden = w;
    }
    return hidden;
}

void ViewPlace::applyScroll() const {
    if (!root_) return;
    for (const Scroll& s : scroll_) {
        auto* area = qobject_cast<QAbstractScrollArea*>(find(s.path));
        if (!area) continue;
        area->horizontalScrollBar()->setValue(s.x);
        area->verticalScrollBar()->setValue(s.y);
    }
}

}  // namespace quarnel
