/*
 * Keeps one content widget in a layout and stacks above it an overlay that paints the hover
 * highlight and the keyboard focus frame. Entering and leaving go through setHovered(), which
 * starts the fade; each step of the fade stores the opacity and repaints the overlay, which reads
 * it back from the container. Mouse and keyboard activation both end in clicked(). The overlay is
 * outside the layout, so it has to be sized on every resize and raised whenever content is added.
 */
#include "ui/components/hover_container.h"

#include "ui/components/qn_accessible.h"

#include "ui/components/qn_colors.h"
#include "ui/components/quiet_accessible_text.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quarnel {

namespace {

// Drawn above the content, so the highlight covers it; lets the mouse through.
class HoverOverlay : public QWidget {
public:
    HoverOverlay(const HoverContainer* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal o = m_owner->highlightOpacity();
        if (o > 0) {
            QColor c = colors::hoverHighlight;
            c.setAlphaF(c.alphaF() * o);
            p.fillRect(rect(), c);
        }
        // Qt sets this attribute on the window when focus moves by keyboard, so focus gained by a
        // click alone brings up no frame.
        if (m_owner->hasFocus() && m_owner->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colors::accentDeep, 1.5));
            // The pen reaches 0.75 to either side of its line; the inset of 1 keeps the whole
            // stroke inside the widget.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    const HoverContainer* m_owner;
};

}  // namespace

HoverContainer::HoverContainer(QWidget* content, QWidget* parent)
    : QWidget(parent), m_overlay(new HoverOverlay(this, this)), m_fade(new QVariantAnimation(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A button to screen readers unless the screen says otherwise (menu entry, list row).
    setKitAccessibleRole(this, QAccessible::PushButton);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        m_overlay->update();
    });
    // Comes last because it needs both the layout and the overlay.
    setContent(content);
}

void HoverContainer::setContent(QWidget* content) {
    // Without this check, setting the same widget again would delete it and then add the dangling
    // pointer.
    if (m_content == content) return;
    delete m_content;
    m_content = content;
    if (m_content) {
        layout()->addWidget(m_content);
        if (accessibleName().isEmpty()) setAccessibleNameQuietly(this, m_content->accessibleName());
    }
    // A newly added child lies on top of its siblings and would hide the highlight.
    m_overlay->raise();
}

void HoverContainer::setPadding(const QMargins& padding) { layout()->setContentsMargins(padding); }

void HoverContainer::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    m_fade->stop();
    // Starts from the present opacity, so a pointer that leaves at 0.4 fades from 0.4 to 0 instead
    // of jumping to full first.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(hovered ? 1.0 : 0.0);
    m_fade->start();
    emit hoveredChanged(hovered);
}

void HoverContainer::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void HoverContainer::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
    // A press does not outlast the pointer's leaving: a release after that is no click.
    m_pressed = false;
}

void HoverContainer::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_pressed = true;
    QWidget::mousePressEvent(event);
}

void HoverContainer::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // Releasing outside the container cancels the click, as with an ordinary button.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HoverContainer::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    // Auto-repeat is left out so that a key held down clicks once. Other keys go to the base
    // class, which lets the parent have them.
    if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && !event->isAutoRepeat()) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoverContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void HoverContainer::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The overlay draws the focus frame, so it is the widget to repaint when focus comes or goes.
    m_overlay->update();
}

void HoverContainer::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_overlay->update();
}

}  // namespace quarnel

#include "moc_hover_container.cpp"
