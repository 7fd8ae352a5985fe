/*
 * Wraps and paints plain text through a QTextLayout of its own instead of QLabel's drawing.
 * heightForWidth() and paintEvent() share layOut(), so the height reserved and the lines drawn
 * come from the same breaks at the same width.
 */
#include "ui/components/qn_message_label.h"
#include "ui/components/quiet_accessible_text.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace quarnel {

namespace {

// The width a message asks for before it wraps.
constexpr int kPreferredWidth = 320;

QString lines(const QString& text) {
    // QTextLayout breaks lines at the Unicode line separator, not at "\n".
    QString out = text;
    out.replace(u'\n', QChar::LineSeparator);
    return out;
}

}  // namespace

QNMessageLabel::QNMessageLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void QNMessageLabel::setText(const QString& text) {
    QLabel::setText(text);
    setAccessibleNameQuietly(this, text);
    updateGeometry();
}

qreal QNMessageLabel::layOut(QTextLayout& layout, qreal width) const {
    // Just the horizontal part goes to the layout; paintEvent() handles the vertical part.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Margins can use up a narrow widget and leave zero or less, so the line width is kept at
        // 1 or more.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int QNMessageLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    QTextLayout layout(lines(text()));
    return int(std::ceil(layOut(layout, width - m.left() - m.right()))) + m.top() + m.bottom();
}

QSize QNMessageLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    qreal widest = 0;
    // Paragraphs are measured one by one, since the longest decides the width, not their sum.
    for (const QString& paragraph : text().split(u'\n'))
        widest = std::max(widest, QFontMetricsF(font()).horizontalAdvance(paragraph));
    // Rounding up keeps a fraction of a pixel from forcing a wrap: 200.3 asks for 201, while 500
    // is held to 320 and wraps.
    const int width = std::min(int(std::ceil(widest)), kPreferredWidth) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize QNMessageLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("Www")) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

void QNMessageLabel::paintEvent(QPaintEvent*) {
    const QRect r = contentsRect();
    QTextLayout layout(lines(text()));
    const qreal height = layOut(layout, r.width());
    qreal top = r.top();
    // A text of 60 in a height of 100 starts 20 down. One taller than the room starts at the top,
    // so its beginning stays visible.
    if (alignment() & Qt::AlignVCenter) top += std::max<qreal>(0, (r.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom) top += std::max<qreal>(0, r.height() - height);
    QPainter p(this);
    // The Inactive colours are not used, so the text looks the same when the window loses focus.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&p, QPointF(r.left(), top));
}

}  // namespace quarnel

#include "moc_qn_message_label.cpp"
