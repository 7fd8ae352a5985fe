#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quarnel {

class AppState;

// Shared dialogs and the alert bar. `context` is any widget inside the main
// window; the functions find the window's dialog stack and alert bar from it.
// All dialogs are modal, drawn over the window on a barrier, and close when
// the user clicks outside them.

// Shows `message` in the window's alert bar with an "OK" action, replacing
// the alert shown before; it also hides itself after a few seconds.
void showAlert(QWidget* context, const QString& message);

// Pushes `dialog` (reparented, owned by the stack) as the topmost dialog.
void showDialog(QWidget* context, QWidget* dialog);
// Closes the topmost dialog; nothing when none is open.
void closeTopmostDialog(QWidget* context);
// Closes every dialog, topmost first.
void closeAllDialogs(QWidget* context);
// Number of open dialogs.
int openDialogCount(QWidget* context);
// The topmost dialog (the widget passed to showDialog), or nothing.
QWidget* topmostDialog(QWidget* context);

// Generic selection dialog: `count` rows drawn by `itemBuilder(index, selected)`;
// a click on a row calls `onSelect(index)`, and the dialog closes when it
// returns true. A filter field above the rows narrows them to those whose
// text (the texts of the labels and buttons in the row, and the row's
// accessible name) contains the typed text, ignoring case; Up/Down move the
// keyboard row and Enter chooses it.
void showSelectDialogGeneric(QWidget* context, std::function<bool(int)> onSelect, int count,
                             std::function<QWidget*(int index, bool selected)> itemBuilder, int selectedIndex,
                             const QString& title);

// Text selection dialog: calls `onSelect(index)` then always closes the
// topmost dialog.
void showSelectDialog(QWidget* context, std::function<void(int)> onSelect, const QStringList& items,
                      const QString& title, int selectedIndex = -1);

void showChangeLanguageDialog(QWidget* context);
void showSettingsDialog(AppState& state, QWidget* context);

}  // namespace quarnel
