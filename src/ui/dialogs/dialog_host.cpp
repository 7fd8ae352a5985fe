/*
 * Keeps a stack of modal dialogs over one window, each centred on a barrier layer that fills the
 * host. Pushing records where focus was, shows the new layer and moves focus into it; closing
 * takes the layer off the stack and gives focus back. While the stack is not empty, a watch on the
 * application's focus changes pulls focus back into the top layer. The host is hidden when the
 * stack is empty, and it follows the window's size through an event filter.
 */
#include "ui/dialogs/dialog_host.h"

#include "ui/components/qn_modal.h"
#include "ui/dialogs/alert_bar.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quarnel {

namespace {

// One dialog on its barrier. A press that lands outside the dialog closes the
// topmost dialog; presses inside that nothing accepts bubble up here too, so
// the position decides.
class DialogLayer : public QWidget {
public:
    DialogLayer(DialogHost* host, QWidget* dialog) : QWidget(host), host_(host), dialog_(dialog) {
        setObjectName(QStringLiteral("dialogLayer"));
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(24, 24, 24, 24);
        box->addWidget(dialog, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(DialogHost::kBarrierColor));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // The dialog is a direct child of the layer, so its geometry and the press position share
        // the same coordinates.
        if (dialog_ && !dialog_->geometry().contains(event->position().toPoint()) && host_->topmost() == dialog_)
            host_->closeTopmost();
    }
    // Escape arrives here only if the focused control and its parents inside the layer left it
    // unhandled, so a control can use the key first.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && host_->topmost() == dialog_) {
            host_->closeTopmost();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    DialogHost* host_;
    QPointer<QWidget> dialog_;
};

}  // namespace

// Only direct children of the window are searched, so each window finds its own host. Without a
// context there is no host, and callers must check for that.
DialogHost* DialogHost::of(QWidget* context) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    if (auto* host = window->findChild<DialogHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new DialogHost(window);
}

DialogHost::DialogHost(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("dialogHost"));
    // Must exist before fitToWindow(), which places it. It is a child of the window, not of the
    // host, so it can show while the host is hidden.
    alertBar_ = new AlertBar(window);
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &DialogHost::onFocusChanged);
    fitToWindow();
    hide();
}

QWidget* DialogHost::topmost() const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (it->layer && it->dialog) return it->dialog;
    return nullptr;
}

void DialogHost::push(QWidget* dialog) {
    Layer entry;
    // Read before the new layer takes focus, so that closing can return it here.
    entry.previousFocus = QApplication::focusWidget();
    auto* layer = new DialogLayer(this, dialog);
    entry.layer = layer;
    entry.dialog = dialog;
    layers_.push_back(entry);
    // The frame's close control closes this dialog when it is the topmost one.
    auto* modal = qobject_cast<QNModal*>(dialog);
    if (!modal) modal = dialog->findChild<QNModal*>();
    if (modal) {
        QPointer<QWidget> pushed(dialog);
        // The guarded pointer ties the signal to this dialog: a close request from one that is
        // gone or covered by another does nothing.
        connect(modal, &QNModal::closeRequested, this, [this, pushed] {
            if (pushed && topmost() == pushed) closeTopmost();
        });
    }
    layer->setGeometry(rect());
    show();
    raise();
    layer->show();
    layer->raise();
    // The host has just been raised over its sibling, the alert bar, which must stay visible and
    // clickable above the barrier.
    alertBar_->raise();
    focusInto(layer);
    Q_EMIT dialogsChanged();
}

void DialogHost::closeTopmost() {
    while (!layers_.empty()) {
        Layer entry = layers_.back();
        // Taken off the stack before it is hidden: hiding can move focus, and onFocusChanged()
        // would otherwise pull it back into the closing layer.
        layers_.pop_back();
        if (!entry.layer) continue;  // already gone
        entry.layer->hide();
        // Deletion is deferred because the close often starts in an event handler of this layer or
        // of a control inside it.
        entry.layer->deleteLater();
        if (layers_.empty()) hide();
        // If the earlier control is gone or hidden, focus goes to the dialog below, if there is
        // one.
        if (entry.previousFocus && entry.previousFocus->isVisible()) entry.previousFocus->setFocus();
        else if (!layers_.empty() && layers_.back().layer) focusInto(layers_.back().layer);
        Q_EMIT dialogsChanged();
        return;
    }
    hide();
}

void DialogHost::closeAll() {
    while (!layers_.empty()) closeTopmost();
}

void DialogHost::fitToWindow() {
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    // The layers are in no layout, so each must be resized by hand.
    for (const Layer& entry : layers_)
        if (entry.layer) entry.layer->setGeometry(rect());
    alertBar_->place();
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) fitToWindow();
    return QWidget::eventFilter(watched, event);
}

void DialogHost::onFocusChanged(QWidget*, QWidget* now) {
    if (!now || layers_.empty() || now->window() != window()) return;
    QWidget* top = layers_.back().layer;
    // Focus inside the top layer is left alone, which also ends the chain when focusInto()
    // triggers this slot again. The alert bar is exempt so that its buttons work over a dialog.
    if (!top || top->isAncestorOf(now) || now == top || alertBar_->isAncestorOf(now)) return;
    // Focus left the topmost dialog (Tab past its last control, or a click
    // below it): bring it back so the dialog stays modal.
    focusInto(top);
}

void DialogHost::focusInto(QWidget* layer) {
    for (QWidget* w = layer->nextInFocusChain(); w && w != layer; w = w->nextInFocusChain()) {
        if (layer->isAncestorOf(w) && w->isVisibleTo(layer) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // With no control to take it, the layer itself gets focus, so Escape still reaches it.
    layer->setFocus();
}

}  // namespace quarnel

#include "moc_dialog_host.cpp"
