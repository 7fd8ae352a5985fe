/*
 * Takes over the scroll bar's geometry, hit testing and drawing, and leaves other controls to the
 * base style. What is drawn and what reacts to the pointer both start from handleRect(), so a
 * change to the handle's place or length belongs there. Two metrics and three hints complete the
 * look; whatever is not answered here goes on to QProxyStyle.
 */
#include "ui/components/qn_style.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_input.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace quarnel {

namespace {

// The least handle length in pixels, so that very long content still leaves something to grab.
constexpr int kMinHandle = 32;

// The handle's rectangle along the whole bar (there are no arrow buttons).
QRect handleRect(const QStyleOptionSlider& bar) {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect track = bar.rect;
    const int length = horizontal ? track.width() : track.height();
    const int range = bar.maximum - bar.minimum;
    // With nothing to scroll the handle fills the track; this also keeps a zero range out of the
    // arithmetic below.
    if (range <= 0) return track;
    // The handle's share of the track is the page's share of the whole content. A track of 200
    // with range 300 and page 100 gives 200 * 100 / 400 = 50; with page 5 it gives 3, raised to
    // 32. The product is taken in 64 bits because large ranges would overflow an int.
    const int handle = std::clamp(int(qint64(length) * bar.pageStep / (range + bar.pageStep)), kMinHandle, length);
    // The handle's start can travel only the track less the handle. In the example above that is
    // 150, so position 150 of 300 starts it at 75.
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle,
                                                      bar.upsideDown);
    return horizontal ? QRect(track.left() + start, track.top(), handle, track.height())
                      : QRect(track.left(), track.top() + start, track.width(), handle);
}

}  // namespace

QNStyle::QNStyle(QStyle* base) : QProxyStyle(base) {}

int QNStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return kExtent;
    // The same minimum as in handleRect(), so code that asks for the metric agrees with the handle
    // shown.
    case PM_ScrollBarSliderMin: return kMinHandle;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int QNStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    // A click on the track jumps there, as on touch-era bars.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 1;
    if (hint == SH_ScrollBar_ContextMenu) return 0;
    if (hint == SH_LineEdit_PasswordCharacter) return QNInput::kPasswordCharacter.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect QNStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                       const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect handle = handleRect(*bar);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    switch (sub) {
    // The handle and the two pages tile the bar without gap or overlap. A vertical handle at 75 of
    // length 50 in a track of 200 leaves 75 before it; its bottom() is 124, so the rest starts at
    // 125 and is 199 - 124 = 75 long.
    case SC_ScrollBarSlider: return handle;
    case SC_ScrollBarGroove: return bar->rect;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(bar->rect.left(), bar->rect.top(), handle.left() - bar->rect.left(), bar->rect.height())
                          : QRect(bar->rect.left(), bar->rect.top(), bar->rect.width(), handle.top() - bar->rect.top());
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(handle.right() + 1, bar->rect.top(), bar->rect.right() - handle.right(), bar->rect.height())
                          : QRect(bar->rect.left(), handle.bottom() + 1, bar->rect.width(), bar->rect.bottom() - handle.bottom());
    default: return {};  // no arrow buttons, no first/last
    }
}

QStyle::SubControl QNStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                           const QPoint& pos, const QWidget* widget) const {
    if (control != CC_ScrollBar) return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // The groove is not tried: it covers the whole bar and would hide which part was hit.
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos)) return sub;
    return SC_None;
}

void QNStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (bar->maximum <= bar->minimum) return;  // nothing to scroll: a clear track
    // Hovering the track alone does not count; the handle itself must be the active part.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // A slim handle that thickens a little under the pointer.
    const int thickness = active ? 8 : 6;
    QRectF handle = handleRect(*bar);
    // Only the paint is slim; the full width of the bar still takes the pointer. On a vertical bar
    // 10 wide at x = 0 the handle covers 3 to 9, or 1 to 9 when active, so it grows inwards while
    // its outer edge stays put. It is 2 short at either end.
    handle = horizontal ? QRectF(handle.left() + 2, handle.bottom() - 1 - thickness, handle.width() - 4, thickness)
                        : QRectF(handle.right() - 1 - thickness, handle.top() + 2, thickness, handle.height() - 4);
    // A copy, so setting the alpha leaves the shared kit colour alone.
    QColor ink = colors::ink;
    ink.setAlpha(active ? 0xA0 : 0x55);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawRoundedRect(handle, thickness / 2.0, thickness / 2.0);
    painter->restore();
}

}  // namespace quarnel

#include "moc_qn_style.cpp"
