/*
 * Shows one of three states: a dot this widget paints itself, or a child loading icon laid over
 * the same square. The constructor and both setters store their value and end in sync(), which
 * brings the size, the icon's visibility, the spoken name and the picture in line with the fields.
 */
#include "ui/components/qn_status_indicator.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_loading_icon.h"

#include <QAccessible>
#include <QPainter>

#include <cmath>

namespace quarnel {

QNStatusIndicator::QNStatusIndicator(QNStatusIndicatorState state, qreal size, QWidget* parent)
    : QWidget(parent), m_state(state), m_size(size), m_loading(new QNLoadingIcon(size, colors::ink, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    installKitAccessibility(this);
    sync();
}

void QNStatusIndicator::setState(QNStatusIndicatorState state) {
    m_state = state;
    sync();
}

void QNStatusIndicator::setIndicatorSize(qreal size) {
    m_size = size;
    m_loading->setIconSize(size);
    sync();
}

void QNStatusIndicator::sync() {
    setFixedSize(sizeHint());
    m_loading->move(0, 0);
    m_loading->setVisible(m_state == QNStatusIndicatorState::loading);
    // The name (active, inactive, loading) is read in the current language by
    // qn_accessible; told again only when it differs, not on every refresh.
    const std::pair<QNStatusIndicatorState, int> told{m_state, int(LocaleSettings::instance().currentLocale())};
    // Empty before the first sync, so the constructor's call tells the name once. A mere resize
    // keeps the pair equal and stays silent.
    if (m_told != told) {
        m_told = told;
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

QSize QNStatusIndicator::sizeHint() const {
    // Rounded up so a fractional dot is not clipped: 15.5 gives a box of 16, with the dot still
    // 15.5 across at its centre.
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void QNStatusIndicator::paintEvent(QPaintEvent*) {
    // The child icon draws this state; a dot here would show behind it.
    if (m_state == QNStatusIndicatorState::loading) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_state == QNStatusIndicatorState::active ? colors::accent : colors::statusInactive);
    p.drawEllipse(QRectF(rect()).center(), m_size / 2, m_size / 2);
}

}  // namespace quarnel

#include "moc_qn_status_indicator.cpp"
