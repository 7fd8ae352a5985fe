#include "ui/components/qn_modal.h"

#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarnel {

namespace {
constexpr qreal kRadius = 12;
constexpr int kTitlePadding = 16;
}  // namespace

QNModal::QNModal(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(new QLabel) {
    setAttribute(Qt::WA_TranslucentBackground);  // the rounded corners stay clear
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title->setFont(kitFont(20, QFont::Bold));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, colors::ink);
    m_title->setPalette(pal);
    // The padding sits in a box of its own: a label's own margins do not survive polishing.
    m_titleBox = new QWidget(this);
    auto* titleLayout = new QVBoxLayout(m_titleBox);
    titleLayout->setContentsMargins(kTitlePadding, kTitlePadding, kTitlePadding, kTitlePadding);
    titleLayout->addWidget(m_title);
    layout->addWidget(m_titleBox);
    setTitle(title);
    setContent(content);
}

QString QNModal::title() const { return m_title->text(); }

void QNModal::setTitle(const QString& title) {
    m_title->setText(title);
    m_titleBox->setVisible(!title.isEmpty());
    setAccessibleName(title);
}

void QNModal::setContent(QWidget* content) {
    if (m_content == content) return;
    delete m_content;
    m_content = content;
    if (m_content) static_cast<QVBoxLayout*>(layout())->addWidget(m_content, 1);
}

void QNModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, colors::white);
}

}  // namespace quarnel
