/*
 * Draws one line of plain text, cut with an ellipsis to the width at hand, while text() stays
 * whole. A new text, a resize and a font or contents-rect change all end in follow(), which keeps
 * the tooltip in step. Painting and the tooltip both rely on shownText(), so they agree on whether
 * the text is cut.
 */
#include "ui/components/qn_elided_label.h"
#include "ui/components/quiet_accessible_text.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace quarnel {

QNElidedLabel::QNElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void QNElidedLabel::setText(const QString& text) {
    QLabel::setText(text);
    setAccessibleNameQuietly(this, text);
    follow();
}

QString QNElidedLabel::shownText() const {
    const int room = contentsRect().width();
    return fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

bool QNElidedLabel::isElided() const { return shownText() != text(); }

QSize QNElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    // Margins are taken off the size hint so that two bare text widths are compared. A text
    // narrower than the sample asks just for its own width.
    const int least = text().isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("Www\u2026"))));
    return {std::min(least, QLabel::sizeHint().width() - m.left() - m.right()) + m.left() + m.right(),
            QLabel::minimumSizeHint().height()};
}

void QNElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // No mnemonic flag: an "&" is drawn as it is.
    style()->drawItemText(&painter, r, int(align), palette(), isEnabled(), shownText(), foregroundRole());
}

void QNElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    follow();
}

void QNElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) follow();
}

void QNElidedLabel::follow() {
    // A tooltip that a screen set itself stays.
    if (toolTip() != m_autoToolTip) return;
    // The tooltip last set here is remembered so that the next call can tell it from one set
    // elsewhere. Both start empty, so the first call passes the check.
    m_autoToolTip = isElided() ? text() : QString();
    setToolTip(m_autoToolTip);
}

}  // namespace quarnel

#include "moc_qn_elided_label.cpp"
