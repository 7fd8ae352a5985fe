/*
 * Stacks three layers by hand: a background and a column that both fill the widget, and a footer
 * raised above them near the bottom edge. No layout manages the frame itself, so placeChildren()
 * does that work and runs again after a resize, a layout request, or a change of background,
 * footer text or language. The content sits in the column's own layout, between two stretches that
 * stay when it is replaced.
 */
#include "ui/components/layout_centered.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quarnel {

namespace {

constexpr int kFooterSize = 15;

QLabel* footerLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(kitFont(kFooterSize));
    // Plain text shows markup characters in a given footer text literally.
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors::footerText);
    label->setPalette(pal);
    return label;
}

}  // namespace

LayoutCentered::LayoutCentered(QWidget* background, QWidget* content, const QString& footerText,
                               Action onChangeLanguage, QWidget* parent)
    : QWidget(parent),
      m_column(new QWidget(this)),
      m_columnLayout(new QVBoxLayout(m_column)),
      m_footer(new QWidget(this)),
      m_footerText(footerLabel(footerText, m_footer)),
      m_changeLanguage(new QNButton(QString(), QNButtonType::link, m_footer)) {
    m_footer->setObjectName(QStringLiteral("footer"));
    m_changeLanguage->setObjectName(QStringLiteral("changeLanguageLink"));
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    // Two equal stretches centre the content vertically; setContent() relies on them by inserting
    // at index 1, between the two.
    m_columnLayout->addStretch(1);
    m_columnLayout->addStretch(1);

    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_footerText);
    row->addWidget(footerLabel(kFooterSeparator, m_footer));
    row->addWidget(m_changeLanguage);

    QNTextStyle linkStyle;
    linkStyle.fontSize = kFooterSize;
    linkStyle.weight = QFont::Bold;
    linkStyle.color = colors::footerText;
    linkStyle.underline = false;
    m_changeLanguage->setTextStyle(linkStyle);
    // The link is as tall as its line of text, rounded up, rather than the button's default
    // height, which would make the footer taller.
    m_changeLanguage->setButtonHeight(int(std::ceil(QFontMetricsF(linkStyle.font()).height())));
    m_changeLanguage->setAction(std::move(onChangeLanguage));
    setAccessibleNameQuietly(m_footerText, footerText);

    bindState(this, [this] { refresh(); }, language());
    setBackground(background);
    setContent(content);
}

void LayoutCentered::refresh() {
    m_changeLanguage->setText(t().common.change_language);
    placeChildren();
}

void LayoutCentered::setBackground(QWidget* background) {
    if (m_background == background) return;
    delete m_background;
    m_background = background;
    if (m_background) {
        // setParent() leaves a widget hidden and on top of its siblings, so it is lowered beneath
        // the column and the footer and then shown.
        m_background->setParent(this);
        m_background->lower();
        m_background->show();
    }
    placeChildren();
}

void LayoutCentered::setContent(QWidget* content) {
    if (m_content == content) return;
    delete m_content;
    m_content = content;
    if (m_content) m_columnLayout->insertWidget(1, m_content, 0, Qt::AlignHCenter);
}

void LayoutCentered::setFooterText(const QString& text) {
    m_footerText->setText(text);
    setAccessibleNameQuietly(m_footerText, text);
    placeChildren();
}

void LayoutCentered::setChangeLanguageAction(Action action) { m_changeLanguage->setAction(std::move(action)); }

QString LayoutCentered::footerText() const { return m_footerText->text(); }

void LayoutCentered::placeChildren() {
    const QRect r = rect();
    if (m_background) m_background->setGeometry(r);
    m_column->setGeometry(r);
    const QSize fs = m_footer->sizeHint();
    // In a frame of 800 by 600 a footer of 300 by 20 goes to x = 250 and y = 600 - 35 - 20 = 545.
    m_footer->setGeometry((r.width() - fs.width()) / 2, r.height() - kFooterBottom - fs.height(), fs.width(),
                          fs.height());
    m_footer->raise();
}

QSize LayoutCentered::sizeHint() const {
    const QSize column = m_column->sizeHint();
    const QSize footer = m_footer->sizeHint();
    // The footer's room is counted twice because the content is centred: what is kept free below
    // must be free above too. A column 400 high with a footer 20 high asks for 400 + 2 * 55 = 510.
    return {std::max(column.width(), footer.width()), column.height() + 2 * (footer.height() + kFooterBottom)};
}

QSize LayoutCentered::minimumSizeHint() const {
    const QSize column = m_column->minimumSizeHint();
    // The footer counts here by its width only, so the frame may shrink below its size hint before
    // the column is squeezed.
    return {std::max(column.width(), m_footer->minimumSizeHint().width()), column.height()};
}

void LayoutCentered::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

bool LayoutCentered::event(QEvent* event) {
    // The footer's children changed their size hints (new text): re-centre it.
    if (event->type() == QEvent::LayoutRequest) placeChildren();
    return QWidget::event(event);
}

}  // namespace quarnel

#include "moc_layout_centered.cpp"
