#include "ui/screens/veiled_access/request_check_box.h"

#include "state/app_state.h"

#include "state/veiled_access_provider.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace quarnel {

RequestCheckBox::RequestCheckBox(AppState& state, std::function<bool()> value, std::function<void(bool)> onRequest,
                                 QWidget* parent)
    : QNCheckBox(QString(), parent), value_(std::move(value)), onRequest_(std::move(onRequest)), state_(state) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    bindState(
        this,
        [this] {
            showingValue_ = true;
            setChecked(value_());
            showingValue_ = false;
        },
        &state_.access());
}

void RequestCheckBox::request(bool wanted) {
    if (onRequest_) onRequest_(wanted);
}

void RequestCheckBox::nextCheckState() { request(!isChecked()); }

void RequestCheckBox::checkStateSet() {
    QNCheckBox::checkStateSet();
    if (showingValue_) return;
    // Set from outside the click: back to the state's value, then asked for
    // like a click (the state's answer sets the box again).
    const bool wanted = isChecked();
    if (wanted == value_()) return;
    showingValue_ = true;
    setChecked(!wanted);
    showingValue_ = false;
    request(wanted);
}

CheckBoxText::CheckBoxText(const QString& text, QAbstractButton* box, QWidget* parent)
    : QLabel(text, parent), box_(box) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // The kit checkbox's own text style, and its first line level with the box.
    setFont(box ? box->font() : kitFont(15, QFont::Medium));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    setPalette(pal);
    setContentsMargins(0, 3, 0, 0);
    setCursor(Qt::PointingHandCursor);
    // Screen readers take the text as the box's label; the box is the control.
    setBuddy(box);
}

void CheckBoxText::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_) box_->click();
}

QWidget* checkBoxRow(RequestCheckBox* box, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    box->setParent(row);
    setAccessibleNameQuietly(box, text);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* label = new CheckBoxText(text, box, row);
    label->setObjectName(box->objectName() + QStringLiteral("Text"));
    layout->addWidget(label, 1);
    return row;
}

}  // namespace quarnel

#include "moc_request_check_box.cpp"
