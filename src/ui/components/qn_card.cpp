/*
 * Lays out one child widget inside a margin over a rounded painted face; the constructor creates
 * the layout first, since setContent and setPadding both go through layout().
 */
#include "ui/components/qn_card.h"

#include "ui/components/qn_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarnel {

namespace {
constexpr qreal kCardRadius = 12;
constexpr qreal kBorder = 2;
}  // namespace

QNCard::QNCard(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setContent(content);
}

void QNCard::setContent(QWidget* content) {
    // Without this check, passing the current content again would delete it and then add the dead
    // pointer to the layout.
    if (m_content == content) return;
    delete m_content;
    m_content = content;
    if (m_content) layout()->addWidget(m_content);
}

void QNCard::setPadding(int padding) {
    // Never less than the border, so a padding of 0 becomes 2.
    const int p = std::max<int>(padding, int(kBorder));
    layout()->setContentsMargins(p, p, p, p);
}

void QNCard::setFillWidth(bool fill) {
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(fill ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    setSizePolicy(policy);
}

void QNCard::paintFace(QPainter& p, const QRect& rect, const QColor& border) {
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen falls outside its path: inset by 1 with radius 11, the 2-pixel stroke ends
    // exactly at the rectangle with radius 12.
    const QRectF r = QRectF(rect).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    QPainterPath shape;
    shape.addRoundedRect(r, kCardRadius - kBorder / 2, kCardRadius - kBorder / 2);
    p.fillPath(shape, colors::surface);
    p.strokePath(shape, QPen(border, kBorder));
}

void QNCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFace(p, rect(), colors::cardBorder);
}

}  // namespace quarnel

#include "moc_qn_card.cpp"
