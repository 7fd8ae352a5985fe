#pragma once

#include <QAccessible>

#include <functional>

class QWidget;

namespace quarnel {

// What screen readers get from the kit's painted controls: QNButton as a push
// button or link that announces busy while loading, QNCheckBox as a check box
// whose Toggle action clicks it, QNLoadingIcon as a busy animation,
// QNStatusIndicator as a picture named by its state, and any
// widget given a role with setKitAccessibleRole (clickable rows, menu entries,
// sidebar entries) with that role, a press action and its selected state.
// Names that the kit supplies are read from the catalogue when asked, so
// they follow the language. Installed once; the kit's constructors call it
// with their widget, whose interface Qt may have made already.
void installKitAccessibility(QWidget* widget = nullptr);

// Announces `widget` as `role` (e.g. ListItem, MenuItem, PageTab). A press
// runs `press`, or else the widget's clicked() signal when it has one.
void setKitAccessibleRole(QWidget* widget, QAccessible::Role role, std::function<void()> press = {});
// Selectable rows: whether this one is the current choice.
void setKitAccessibleSelected(QWidget* widget, bool selected);

}  // namespace quarnel
