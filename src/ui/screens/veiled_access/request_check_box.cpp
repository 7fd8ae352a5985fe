#include "ui/screens/veiled_access/request_check_box.h"

#include "state/veiled_access_provider.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/state_binding.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quarnel {

namespace {

// Around the box, for the focus ring.
constexpr int kRingRoom = 3;

}  // namespace

RequestCheckBox::RequestCheckBox(std::function<bool()> value, std::function<void(bool)> onRequest, QWidget* parent)
    : QCheckBox(parent), value_(std::move(value)), onRequest_(std::move(onRequest)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    bindState(this, [this] { setChecked(value_()); }, &VeiledAccessProvider::instance());
}

void RequestCheckBox::nextCheckState() {
    const bool wanted = !isChecked();
    if (onRequest_) onRequest_(wanted);
}

QSize RequestCheckBox::sizeHint() const { return QCheckBox::sizeHint() + QSize(2 * kRingRoom, 2 * kRingRoom); }

QSize RequestCheckBox::minimumSizeHint() const { return sizeHint(); }

void RequestCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = rect().adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    // The style's focus mark on a box without text is faint: a ring like the kit buttons' instead.
    option.state &= ~QStyle::State_HasFocus;
    p.drawControl(QStyle::CE_CheckBox, option);
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors::accentDeep, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(box).adjusted(-2, -2, 2, 2), 4, 4);
}

CheckBoxText::CheckBoxText(const QString& text, QAbstractButton* box, QWidget* parent)
    : QLabel(text, parent), box_(box) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(kitFont(14));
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
    box->setAccessibleName(text);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* label = new CheckBoxText(text, box, row);
    label->setObjectName(box->objectName() + QStringLiteral("Text"));
    layout->addWidget(label, 1);
    return row;
}

}  // namespace quarnel
