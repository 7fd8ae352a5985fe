#pragma once

#include <QLabel>

class QTextLayout;

namespace quarnel {

// A message from outside shown literally over as many lines as it needs.
// Unlike a word-wrapped QLabel it also breaks a word longer than the line,
// so a message without spaces never widens its column.
class QNMessageLabel : public QLabel {
    Q_OBJECT
public:
    explicit QNMessageLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Replaces QLabel::setText: keeps the accessible name in step.
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; returns its height.
    qreal layOut(QTextLayout& layout, qreal width) const;
};

}  // namespace quarnel
