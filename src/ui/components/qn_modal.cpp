#include "ui/components/qn_modal.h"

#include "ui/components/qn_accessible.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_icon_button.h"
#include "ui/components/qn_scroll_area.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarnel {

namespace {
constexpr qreal kModalRadius = 12;
constexpr int kTitlePadding = 16;
// The close control sits in the title's padding, level with its first line.
constexpr int kClosePadding = 8;
}  // namespace

QNModal::QNModal(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(new QLabel) {
    setAttribute(Qt::WA_TranslucentBackground);  // the rounded corners stay clear
    // A dialog named by its title: what a screen reader says as focus enters it.
    setKitAccessibleRole(this, QAccessible::Dialog);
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
    m_titleBox->setObjectName(QStringLiteral("modalTitleRow"));
    auto* titleLayout = new QHBoxLayout(m_titleBox);
    titleLayout->setContentsMargins(kTitlePadding, kTitlePadding, kClosePadding, kTitlePadding);
    titleLayout->setSpacing(8);
    titleLayout->addWidget(m_title, 1);
    m_close = new QNIconButton(QNIconGlyph::close, t().common.close, m_titleBox);
    m_close->setObjectName(QStringLiteral("modalClose"));
    titleLayout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QAbstractButton::clicked, this, &QNModal::closeRequested);
    bindState(
        m_close,
        [this] {
            setAccessibleNameQuietly(m_close, t().common.close);
            m_close->setToolTip(t().common.close);
        },
        language());
    layout->addWidget(m_titleBox);

    m_scroll = new QNScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("modalBody"));
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    setTitle(title);
    setContent(content);
}

QString QNModal::title() const { return m_title->text(); }

void QNModal::setTitle(const QString& title) {
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setAccessibleNameQuietly(this, title);
}

void QNModal::setContent(QWidget* content, Scrolling scrolling) {
    if (m_content == content) return;
    if (m_scroll->widget() == m_content) m_scroll->takeWidget();
    delete m_content;
    m_content = content;
    m_scroll->setVisible(scrolling == Scrolling::byFrame);
    if (m_content) {
        if (scrolling == Scrolling::byFrame) {
            m_scroll->setWidget(m_content);
            // The frame paints the white, rounded at its corners.
            m_content->setAutoFillBackground(false);
        } else {
            static_cast<QVBoxLayout*>(layout())->addWidget(m_content, 1);
        }
        placeCloseLast();
    }
    updateGeometry();
}

void QNModal::placeCloseLast() {
    // A widget given a parent joins the end of its window's Tab chain.
    auto* row = static_cast<QBoxLayout*>(m_titleBox->layout());
    row->removeWidget(m_close);
    m_close->setParent(nullptr);
    m_close->setParent(m_titleBox);
    row->addWidget(m_close, 0, Qt::AlignTop);
    m_close->show();
}

void QNModal::setPreferredWidth(int width) {
    m_preferredWidth = width;
    updateGeometry();
}

QSize QNModal::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (m_preferredWidth > 0) hint.setWidth(m_preferredWidth);
    hint.setWidth(std::min(hint.width(), maximumWidth()));
    if (hasHeightForWidth()) hint.setHeight(heightForWidth(hint.width()));
    return hint.boundedTo(maximumSize());
}

bool QNModal::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Content that grew or shrank (texts loaded, a line shown) changes the
    // height the dialog asks of the dialog stack, not only its inner layout.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return handled;
}

void QNModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kModalRadius, kModalRadius);
    p.fillPath(shape, colors::surface);
}

}  // namespace quarnel

#include "moc_qn_modal.cpp"
