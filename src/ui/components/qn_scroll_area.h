#pragma once

#include <QScrollArea>

namespace quarnel {

// A vertical scroll area that asks for as much height as its content needs
// at the width it gets (height-for-width), so a box around it is as tall as
// its content and scrolls only where the room runs out. It never scrolls
// sideways: the content follows the width.
class QNScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit QNScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quarnel
