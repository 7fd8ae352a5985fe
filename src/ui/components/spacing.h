#pragma once

#include <QWidget>

namespace quarnel {

// A blank box of a fixed size: the gap between the views of a row or column.
class Spacing : public QWidget {
    Q_OBJECT

public:
    Spacing(int width, int height, QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(width, height);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    static Spacing* horizontal(int width, QWidget* parent = nullptr) { return new Spacing(width, 0, parent); }
    static Spacing* vertical(int height, QWidget* parent = nullptr) { return new Spacing(0, height, parent); }

    QSize sizeHint() const override { return size(); }
};

}  // namespace quarnel
