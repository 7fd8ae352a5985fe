#pragma once

#include <QWidget>

namespace quarnel {

// A small caption in a light rounded box with a soft shadow, placed in its parent
// at a distance from the parent's left and bottom edges. An empty text draws
// nothing and takes no space. The map paints many of these through paint().
class Label : public QWidget {
    Q_OBJECT
public:
    Label(const QString& text, qreal left, qreal bottom, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;

    // The caption box for `text` (empty for an empty text).
    static QSizeF boxSize(const QString& text);
    // Paints the caption with its box's bottom-left corner at `bottomLeft`.
    static void paint(QPainter& painter, const QPointF& bottomLeft, const QString& text);
    // Room the shadow needs around the box: left/right/top, and bottom.
    static constexpr qreal kShadowMargin = 5.0;
    static constexpr qreal kShadowMarginBottom = 8.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QString text_;
    qreal left_;
    qreal bottom_;
};

}  // namespace quarnel
