#pragma once

#include "ui/components/qn_colors.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace quarnel {

// Circular arrows turning one full turn counter-clockwise every 2 seconds, from
// the rest position again at each turn. The animation runs only while the icon
// is shown; hiding it (or any ancestor) stops the clock.
class QNLoadingIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTurnMs = 2000;

    explicit QNLoadingIcon(qreal size = 24, const QColor& color = colors::ink, QWidget* parent = nullptr);

    qreal iconSize() const { return m_size; }
    // A kit colour given (colors::ink and the like) follows the scheme.
    QColor color() const { return m_color.value(); }
    void setIconSize(qreal size);
    void setColor(const QColor& color);

    // Current rotation in degrees; negative is counter-clockwise on screen.
    qreal angle() const;
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_size;
    QNColorRef m_color;
    QVariantAnimation* m_turn;
};

}  // namespace quarnel
