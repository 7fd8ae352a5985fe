/*
 * Paints a round button in one pass from its hover, press, focus and enabled states: the disc
 * first, then the ring, then the glyph on top. The enter and leave handlers keep the hover flag
 * and ask for a repaint, while pressing and clicking are left to QAbstractButton.
 */
#include "ui/components/qn_icon_button.h"

#include "ui/components/qn_colors.h"
#include "ui/components/quiet_accessible_text.h"

#include <QPainter>

namespace quarnel {

namespace {

// A pointer target of 32 around a 14-pixel glyph.
constexpr int kSide = 32;
constexpr qreal kGlyph = 14;

}  // namespace

QNIconButton::QNIconButton(QNIconGlyph glyph, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setAccessibleNameQuietly(this, accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QNIconButton::sizeHint() const { return {kSide, kSide}; }

void QNIconButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QNIconButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QNIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (hovered_ || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? QColor(0, 0, 0, 0x22) : colors::hoverHighlight);
        p.drawEllipse(disc);
    }
    // Qt sets this attribute on the window when focus moves by keyboard, so a mouse click alone
    // does not bring up the ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colors::accentDeep, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
    // QRect::center() of a 32-pixel side is 15, hence the 1 added: the glyph then spans 9 to 23,
    // with 9 pixels free on both sides.
    const QRectF box(rect().center().x() + 1 - kGlyph / 2, rect().center().y() + 1 - kGlyph / 2, kGlyph, kGlyph);
    paintQNGlyph(p, glyph_, box, isEnabled() ? colors::ink : colors::disabled);
}

}  // namespace quarnel

#include "moc_qn_icon_button.cpp"
