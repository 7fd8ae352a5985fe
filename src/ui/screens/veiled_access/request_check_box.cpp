#include "ui/screens/veiled_access/request_check_box.h"

#include "ui/components/qn_text_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace quarnel {

RequestCheckBox::RequestCheckBox(bool checked, std::function<void(bool)> onRequest, QWidget* parent)
    : QCheckBox(parent), onRequest_(std::move(onRequest)) {
    setChecked(checked);
    setCursor(Qt::PointingHandCursor);
}

void RequestCheckBox::nextCheckState() {
    const bool wanted = !isChecked();
    if (onRequest_) onRequest_(wanted);
}

CheckBoxText::CheckBoxText(const QString& text, QAbstractButton* box, QWidget* parent)
    : QLabel(text, parent), box_(box) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(kitFont(14));
    setCursor(Qt::PointingHandCursor);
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
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* label = new CheckBoxText(text, box, row);
    label->setObjectName(box->objectName() + QStringLiteral("Text"));
    layout->addWidget(label, 1);
    return row;
}

}  // namespace quarnel
