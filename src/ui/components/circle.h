#pragma once

#include <QColor>
#include <QWidget>

namespace quarnel {

// A filled disc of a given radius and colour, optionally with a white text centred
// on it. The map paints many of these through paint().
class Circle : public QWidget {
    Q_OBJECT
public:
    Circle(qreal radius, const QColor& color, const QString& text = {}, qreal fontSize = 14,
           QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;

    // Paints a disc centred on `centre`; an empty text draws no text.
    static void paint(QPainter& painter, const QPointF& centre, qreal radius, const QColor& color,
                      const QString& text = {}, qreal fontSize = 14);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor color_;
    QString text_;
    qreal fontSize_;
};

}  // namespace quarnel
