#pragma once

#include <QMargins>
#include <QWidget>

class QVariantAnimation;

namespace quarnel {

// Wraps one view and lays a faint black highlight over it while the pointer is
// over it, fading in and out in 50 ms. Clicking it (or Enter/Space when it has
// keyboard focus) emits clicked().
class HoverContainer : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFadeMs = 50;

    explicit HoverContainer(QWidget* content = nullptr, QWidget* parent = nullptr);

    // Replaces (and deletes) the previous content; the container takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Space around the content, inside the highlight (none unless set).
    void setPadding(const QMargins& padding);

    bool isHovered() const { return m_hovered; }
    // 0 (no highlight) to 1 (full highlight), following the fade.
    qreal highlightOpacity() const { return m_opacity; }

Q_SIGNALS:
    void hoveredChanged(bool hovered);
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHovered(bool hovered);

    QWidget* m_content = nullptr;
    QWidget* m_overlay;
    QVariantAnimation* m_fade;
    bool m_hovered = false;
    bool m_pressed = false;
    qreal m_opacity = 0;
};

}  // namespace quarnel
