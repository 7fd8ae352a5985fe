#include "ui/components/qn_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>

namespace quarnel {

QNScrollArea::QNScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controls inside are the stops; the area follows the focused one.
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int QNScrollArea::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    const QMargins m = contentsMargins();
    // Measured beside the scroll bar: were the content measured wider than it
    // is shown once the bar appears, its lines would not fit and the bar
    // would stay.
    const int spacing = std::max(0, style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this));
    const int inner = width - m.left() - m.right() - verticalScrollBar()->sizeHint().width() - spacing;
    const int h = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    // A content with a least height of its own gets that.
    return std::max(h, content->minimumHeight()) + m.top() + m.bottom();
}

QSize QNScrollArea::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const QMargins m = contentsMargins();
    const int width = content->sizeHint().width() + m.left() + m.right() + verticalScrollBar()->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize QNScrollArea::minimumSizeHint() const {
    // Scrolls rather than claims room: a line of the content at least.
    const QWidget* content = widget();
    const int width = content ? content->minimumSizeHint().width() : 0;
    return {width + verticalScrollBar()->sizeHint().width(), fontMetrics().height() * 2};
}

bool QNScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea watches its content already. A content that changes its height (a text rewrapped, a line shown)
    // changes what the area asks for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace quarnel

#include "moc_qn_scroll_area.cpp"
