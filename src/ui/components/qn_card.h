#pragma once

#include <QWidget>

class QPainter;

namespace quarnel {

// A white, flat card with a 2-pixel faint ink border and radius 12, holding one
// content view. Width: fixed (setFixedWidth(445)) or filling (setFillWidth(true));
// height from the content unless fixed (setFixedHeight).
class QNCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultPadding = 24;

    explicit QNCard(QWidget* content = nullptr, QWidget* parent = nullptr);

    // Replaces (and deletes) the previous content; the card takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Space between the border and the content, 24 unless set.
    void setPadding(int padding);
    void setFillWidth(bool fill);

    // The card's white rounded face and border over `rect`, for other
    // card-like surfaces of the kit's look.
    static void paintFace(QPainter& painter, const QRect& rect, const QColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

}  // namespace quarnel
