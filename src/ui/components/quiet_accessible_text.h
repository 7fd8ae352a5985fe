#pragma once

#include <QString>
#include <QWidget>

namespace quarnel {

// Qt tells assistive technology of every set, even of the same text: a view
// that sets its names again on each refresh would be heard as a stream of
// changes. These set only what differs.
inline void setAccessibleNameQuietly(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

inline void setAccessibleDescriptionQuietly(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) widget->setAccessibleDescription(description);
}

}  // namespace quarnel
