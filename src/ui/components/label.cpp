/*
 * Draws a text in a rounded box with a soft shadow and holds that box at fixed distances from the
 * parent's left and bottom edges. The widget is larger than the box by the shadow margins, so
 * sizeHint(), paintEvent() and place() have to agree on them. A filter on the parent calls place()
 * again on each resize. With an empty text the widget is hidden and has no size.
 */
#include "ui/components/label.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quarnel {

namespace {

constexpr qreal kPadding = 5.0;
constexpr qreal kLabelRadius = 10.0;

// Built on first use and shared by measuring and painting, so the box fits the text that is drawn
// in it.
const QFont& labelFont() {
    static const QFont font = kitFont(12, QFont::Medium);
    return font;
}

}  // namespace

Label::Label(const QString& text, qreal left, qreal bottom, QWidget* parent)
    : QWidget(parent), text_(text), left_(left), bottom_(bottom) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (text_.isEmpty()) {
        setFixedSize(0, 0);
        hide();
    } else {
        setFixedSize(sizeHint());
    }
    if (parent) parent->installEventFilter(this);
    place();
}

QSizeF Label::boxSize(const QString& text) {
    if (text.isEmpty()) return {};
    const QFontMetricsF metrics(labelFont());
    // Padding is added at the sides only: a text 40 wide gets a box of 50, one line high.
    return {metrics.horizontalAdvance(text) + 2 * kPadding, metrics.height()};
}

QSize Label::sizeHint() const {
    if (text_.isEmpty()) return {0, 0};
    const QSizeF box = boxSize(text_);
    return {int(std::ceil(box.width() + 2 * kShadowMargin)),
            int(std::ceil(box.height() + kShadowMargin + kShadowMarginBottom))};
}

void Label::paint(QPainter& painter, const QPointF& bottomLeft, const QString& text) {
    if (text.isEmpty()) return;
    const QSizeF size = boxSize(text);
    // The given point is the box's own corner, without the shadow; y grows downwards, so the top
    // is found by subtracting the height.
    const QRectF box(bottomLeft.x(), bottomLeft.y() - size.height(), size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Soft shadow, 3 px down: stacked translucent boxes stand in for a blur of 4
    // around a spread of 1, adding up to grey at about 40 % under the box.
    const QRectF shadow = box.translated(0, 3).adjusted(-1, -1, 1, 1);
    // The layers run from largest to smallest, so the rim gets one layer and the middle all five.
    // The largest reaches 5 px beyond the box at the sides, 8 below and 2 above.
    for (int i = 4; i >= 0; --i) {
        painter.setBrush(QColor(128, 128, 128, 20));
        painter.drawRoundedRect(shadow.adjusted(-i, -i, i, i), kLabelRadius + i, kLabelRadius + i);
    }
    painter.setBrush(colors::mapLabelBox);
    painter.drawRoundedRect(box, kLabelRadius, kLabelRadius);
    painter.setFont(labelFont());
    painter.setPen(colors::ink);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(kShadowMargin, height() - kShadowMarginBottom), text_);
}

bool Label::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // The parent still has to handle its own events, so none is held back.
    return false;
}

void Label::place() {
    if (!parentWidget() || text_.isEmpty()) return;
    // The box (not the shadow) sits at the given distances.
    const int x = int(std::lround(left_ - kShadowMargin));
    // With a parent 300 high and a bottom distance of 20, the box ends at 280; the widget ends
    // lower by the shadow's bottom margin, and its height is taken off to get the top.
    const int y = int(std::lround(parentWidget()->height() - bottom_ + kShadowMarginBottom)) - height();
    move(x, y);
}

}  // namespace quarnel

#include "moc_label.cpp"
