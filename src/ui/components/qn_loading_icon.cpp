/*
 * Turns the sync glyph about the widget's centre, with an endless animation as the clock. Its
 * steps just ask for a repaint, and paintEvent() reads the angle from it. Showing the widget
 * starts the clock and hiding it stops it.
 */
#include "ui/components/qn_loading_icon.h"

#include "ui/components/qn_accessible.h"
#include "ui/components/qn_icon.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace quarnel {

QNLoadingIcon::QNLoadingIcon(qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color), m_turn(new QVariantAnimation(this)) {
    m_turn->setStartValue(0.0);
    // Positive angles turn clockwise in QPainter, hence the minus sign. -360 looks the same as 0,
    // so the loop restarts without a jump; after 500 ms the angle is -90.
    m_turn->setEndValue(-360.0);
    m_turn->setDuration(kTurnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    // Its name (the catalogue's "Loading" unless set) and busy state come from qn_accessible.
    installKitAccessibility(this);
}

void QNLoadingIcon::setIconSize(qreal size) {
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

void QNLoadingIcon::setColor(const QColor& color) {
    m_color = color;
    update();
}

qreal QNLoadingIcon::angle() const {
    // A stopped animation keeps its last value, so the rest position is given explicitly.
    return m_turn->state() == QAbstractAnimation::Stopped ? 0.0 : m_turn->currentValue().toReal();
}

bool QNLoadingIcon::isAnimating() const { return m_turn->state() == QAbstractAnimation::Running; }

QSize QNLoadingIcon::sizeHint() const {
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void QNLoadingIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(QRectF(rect()).center());
    p.rotate(angle());
    // The origin is now the widget's centre, so the box lies evenly around it and the glyph turns
    // in place.
    paintQNGlyph(p, QNIconGlyph::sync, QRectF(-m_size / 2, -m_size / 2, m_size, m_size), m_color.value());
}

void QNLoadingIcon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_turn->state() != QAbstractAnimation::Running) m_turn->start();
}

void QNLoadingIcon::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_turn->stop();
}

}  // namespace quarnel

#include "moc_qn_loading_icon.cpp"
