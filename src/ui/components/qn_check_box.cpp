/*
 * Draws a checkbox by hand and does its own measuring, while QCheckBox keeps the checked state and
 * the input handling. The size functions and the painting share the same constants and textRect,
 * so a wrapped text is measured at the width it is later drawn in. An empty text switches sizing
 * and painting to the bare box. Changes of text or wrapping call updateGeometry so that the layout
 * asks for the sizes again.
 */
#include "ui/components/qn_check_box.h"

#include "ui/components/qn_accessible.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quarnel {

namespace {

constexpr int kBox = 20;
// Room left of the box and around it for the focus ring.
constexpr int kRing = 3;
// Where the text starts.
constexpr int kTextLeft = kRing + kBox + 10;

}  // namespace

QNCheckBox::QNCheckBox(const QString& text, QWidget* parent) : QCheckBox(parent) {
    setFont(kitFont(15, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Set here rather than through the base constructor, so that the steps in setText apply to the
    // first text too.
    setText(text);
    installKitAccessibility(this);
}

void QNCheckBox::setText(const QString& text) {
    QCheckBox::setText(text);
    // The base setText takes a shortcut from an "&" in the text, so it can only be cleared
    // afterwards.
    setShortcut(QKeySequence());
    setAccessibleNameQuietly(this, text);
    updateGeometry();
}

void QNCheckBox::setWordWrap(bool on) {
    wordWrap_ = on;
    QSizePolicy policy = sizePolicy();
    if (on) {
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        policy.setVerticalPolicy(QSizePolicy::Preferred);
    }
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    updateGeometry();
}

QRect QNCheckBox::textRect(int width) const { return {kTextLeft, 0, std::max(1, width - kTextLeft), height()}; }

int QNCheckBox::heightForWidth(int width) const {
    // sizeHint calls back here only for a wrapping, non-empty text, so the two never recurse
    // endlessly.
    if (!wordWrap_ || text().isEmpty()) return sizeHint().height();
    const QFontMetrics fm(font());
    const QRect rect = textRect(width);
    const int textHeight = fm.boundingRect(QRect(0, 0, rect.width(), 100000), Qt::TextWordWrap, text()).height();
    return std::max(kBox + 8, textHeight + 8);
}

QSize QNCheckBox::sizeHint() const {
    // Without a text (the text beside it is its own label) the box and its ring alone.
    if (text().isEmpty()) return {kBox + 2 * kRing, kBox + 2 * kRing};
    const QFontMetrics fm(font());
    const QSize natural{kTextLeft + fm.horizontalAdvance(text()) + 4, std::max(kBox + 8, fm.height() + 8)};
    if (!wordWrap_) return natural;
    // Wrapping: as wide as the layout allows, as tall as the text then needs.
    const int width = std::min(natural.width(), 276);
    // A natural width of 400 becomes 276, which leaves 276 - 33 = 243 pixels for each line of
    // text.
    return {width, heightForWidth(width)};
}

QSize QNCheckBox::minimumSizeHint() const {
    if (wordWrap_ && !text().isEmpty()) return {kTextLeft + 40, heightForWidth(kTextLeft + 40)};
    return sizeHint();
}

// The text and the gap beside the box toggle it too, not just the box.
bool QNCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void QNCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal top = text().isEmpty() ? kRing : (height() - kBox) / 2.0;
    const QRectF box(kRing, top, kBox, kBox);
    QPainterPath path;
    path.addRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    if (isChecked()) {
        p.fillPath(path, colors::accentDeep);
        QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        const QPointF o = box.topLeft();
        p.drawPolyline(QList<QPointF>{o + QPointF(5, 10.5), o + QPointF(8.5, 14), o + QPointF(15, 6.5)});
    } else {
        p.setPen(QPen(colors::ink, 2));
        p.drawPath(path);
    }
    // The window has this attribute once focus was moved with the keyboard; clicking alone brings
    // no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colors::accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), 6, 6);
    }
    if (text().isEmpty()) return;
    p.setPen(colors::ink);
    p.setFont(font());
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | (wordWrap_ ? Qt::TextWordWrap : 0);
    p.drawText(textRect(width()), flags, text());
}

}  // namespace quarnel

#include "moc_qn_check_box.cpp"
