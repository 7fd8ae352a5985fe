#include "ui/components/qn_error_text.h"

#include "ui/components/announcer.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"

namespace quarnel {

QNErrorText::QNErrorText(const QString& text, QWidget* parent) : QLabel(parent) {
    setFont(kitFont(15, QFont::Bold));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colors::error);
    setPalette(pal);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setText(text);
}

void QNErrorText::setText(const QString& text) {
    const bool changed = text != QLabel::text();
    QLabel::setText(text);
    setAccessibleNameQuietly(this, text);
    if (text.isEmpty()) {
        hide();
    } else if (parentWidget()) {
        show();
        // An error is said at once, wherever focus is (the form's field keeps it).
        if (changed) announce(this, text, AnnounceUrgency::assertive);
    } else {
        // Not placed yet: showing would open a window; let the layout that takes it show it.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

}  // namespace quarnel

#include "moc_qn_error_text.cpp"
