#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quarnel {

// How views follow state.
//
// A view builds its widgets once. Each part that shows state gets a binding:
// a function that sets its texts, enabled states and visibility from the
// state objects. The binding runs at once and again after every changed() of
// its sources, for as long as the owner lives. Updating in place keeps focus,
// scroll positions and a press in progress.
//
// Where the shape really changes (a list gets other rows), rebuild inside a
// ViewPlace: it remembers the focused control and the scroll positions under
// a root by object name and puts them back on the new widgets.

// Runs `update` now and after every changed() of each source, until `owner` goes.
template <typename... Sources>
void bindState(QObject* owner, const std::function<void()>& update, Sources*... sources) {
    (QObject::connect(sources, &Sources::changed, owner, update), ...);
    update();
}

// Focus and scroll positions under a root, kept across a rebuild of its children.
class ViewPlace {
public:
    explicit ViewPlace(QWidget* root) : root_(root) {
        if (!root) return;
        // The window's focus child counts too: while the window is inactive it
        // is where focus returns.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !root->isAncestorOf(focus)) focus = root->window()->focusWidget();
        if (focus && root->isAncestorOf(focus)) focusPath_ = pathOf(focus);
        for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
            if (area->objectName().isEmpty()) continue;
            scroll_.insert(pathOf(area).join(u'/'),
                           {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
        }
    }

    // Puts focus and scroll back on the widgets of the same names. Scroll
    // ranges are known only after layout, so positions are set again on the
    // next turn of the event loop.
    void restore() const {
        if (!root_) return;
        if (!focusPath_.isEmpty()) {
            if (QWidget* w = find(focusPath_); w && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
        }
        applyScroll();
        if (!scroll_.isEmpty()) {
            QPointer<QWidget> root = root_;
            const ViewPlace copy = *this;
            QTimer::singleShot(0, root, [copy] { copy.applyScroll(); });
        }
    }

    bool hadFocus() const { return !focusPath_.isEmpty(); }

private:
    struct Scroll {
        int x = 0;
        int y = 0;
    };

    QStringList pathOf(QWidget* w) const {
        QStringList path;
        for (QWidget* p = w; p && p != root_; p = p->parentWidget())
            if (!p->objectName().isEmpty()) path.prepend(p->objectName());
        return path;
    }

    QWidget* find(const QStringList& path) const {
        // The innermost named widget whose named ancestors match the path. The
        // old widgets may still be there, hidden and waiting for deleteLater():
        // the shown one wins.
        const QString& leaf = path.last();
        QWidget* hidden = nullptr;
        for (QWidget* w : root_->findChildren<QWidget*>(leaf)) {
            if (pathOf(w) != path) continue;
            if (w->isVisibleTo(root_)) return w;
            if (!hidden) hidden = w;
        }
        return hidden;
    }

    void applyScroll() const {
        if (!root_) return;
        for (auto it = scroll_.begin(); it != scroll_.end(); ++it) {
            const QStringList path = it.key().split(u'/');
            auto* area = qobject_cast<QAbstractScrollArea*>(find(path));
            if (!area) continue;
            area->horizontalScrollBar()->setValue(it->x);
            area->verticalScrollBar()->setValue(it->y);
        }
    }

    QPointer<QWidget> root_;
    QStringList focusPath_;
    QHash<QString, Scroll> scroll_;
};

}  // namespace quarnel
