/*
 * Gives the rest of the program plain functions for alerts and dialogs, each finding the window's
 * dialog host from a context widget and passing the call on. The selection dialogs build on these:
 * the text version wraps the generic one and closes the dialog itself once the caller's choice has
 * run.
 */
#include "ui/dialogs/dialogs.h"

#include "ui/dialogs/alert_bar.h"
#include "ui/dialogs/dialog_host.h"

#include <QWidget>

namespace quarnel {

void showAlert(QWidget* context, const QString& message) {
    if (DialogHost* host = DialogHost::of(context)) host->alertBar()->showMessage(message);
}

void showDialog(QWidget* context, QWidget* dialog) {
    if (DialogHost* host = DialogHost::of(context)) host->push(dialog);
}

void closeTopmostDialog(QWidget* context) {
    if (DialogHost* host = DialogHost::of(context)) host->closeTopmost();
}

void closeAllDialogs(QWidget* context) {
    if (DialogHost* host = DialogHost::of(context)) host->closeAll();
}

// Looking up the host creates it on first use, so even this query may do so; the count is then 0,
// as it is without a context.
int openDialogCount(QWidget* context) {
    DialogHost* host = DialogHost::of(context);
    return host ? host->count() : 0;
}

QWidget* topmostDialog(QWidget* context) {
    DialogHost* host = DialogHost::of(context);
    return host ? host->topmost() : nullptr;
}

}  // namespace quarnel

#include "ui/dialogs/select_dialog.h"

namespace quarnel {

void showSelectDialogGeneric(QWidget* context, std::function<bool(int)> onSelect, int count,
                             std::function<QWidget*(int index, bool selected)> itemBuilder, int selectedIndex,
                             const QString& title) {
    // The choice may destroy the context widget, so it is checked again before closing.
    QPointer<QWidget> ctx(context);
    auto* dialog = new SelectDialog(title, count, itemBuilder, selectedIndex, [ctx, onSelect](int index) {
        const bool close = onSelect(index);
        if (close && ctx) closeTopmostDialog(ctx);
        return close;
    });
    showDialog(context, dialog);
}

void showSelectDialog(QWidget* context, std::function<void(int)> onSelect, const QStringList& items,
                      const QString& title, int selectedIndex) {
    // Held by its window: the caller's choice may rebuild and reparent the
    // context widget. The choice runs first; a caller that closes a dialog
    // itself thereby closes the one below this as well.
    QPointer<QWidget> ctx(context ? context->window() : nullptr);
    showSelectDialogGeneric(
        context,
        [ctx, onSelect](int index) {
            onSelect(index);
            if (ctx) closeTopmostDialog(ctx);
            // The dialog has just been closed above. Returning true would make the generic version
            // close one more: with a selection dialog over a settings dialog, both would go.
            return false;
        },
        static_cast<int>(items.size()), [items](int index, bool selected) { return buildTextSelectRow(items[index], selected); },
        selectedIndex, title);
}

}  // namespace quarnel
