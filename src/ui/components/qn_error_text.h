#pragma once

#include <QLabel>

namespace quarnel {

// An error line: bold, 15, in the standard red. An empty text hides it, so it
// takes no space (nor layout spacing) in its row or column.
class QNErrorText : public QLabel {
    Q_OBJECT

public:
    explicit QNErrorText(const QString& text = {}, QWidget* parent = nullptr);

    // Replaces QLabel::setText to hide an empty line.
    void setText(const QString& text);
    void clear() { setText(QString()); }
};

}  // namespace quarnel
