/*
 * Lays two replaceable panels in a row: the left one inside a wrapper column of fixed width, the
 * right one directly in the row with the stretch. The constructor adds the wrapper first, so the
 * right panel lands after it and replacing the left panel does not touch the row.
 */
#include "ui/components/layout_2_columns.h"

#include "ui/components/qn_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quarnel {

namespace {

// The left column: its panel, and the divider painted along its right edge.
class LeftColumn : public QWidget {
public:
    explicit LeftColumn(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        // The right margin keeps the panel off the strip that paintEvent() fills: a column 380
        // wide leaves the panel 378.
        layout->setContentsMargins(0, 0, Layout2Columns::kDividerWidth, 0);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(width() - Layout2Columns::kDividerWidth, 0, Layout2Columns::kDividerWidth, height()),
                   colors::columnDivider);
    }
};

}  // namespace

Layout2Columns::Layout2Columns(QWidget* left, QWidget* right, int leftWidth, QWidget* parent)
    : QWidget(parent), m_leftColumn(new LeftColumn(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_leftColumn);
    setLeftWidth(leftWidth);
    setLeft(left);
    setRight(right);
}

void Layout2Columns::setLeft(QWidget* left) {
    if (m_left == left) return;
    delete m_left;
    m_left = left;
    if (m_left) m_leftColumn->layout()->addWidget(m_left);
}

void Layout2Columns::setRight(QWidget* right) {
    if (m_right == right) return;
    delete m_right;
    m_right = right;
    if (m_right) static_cast<QHBoxLayout*>(layout())->addWidget(m_right, 1);
}

void Layout2Columns::setLeftWidth(int width) { m_leftColumn->setFixedWidth(width); }

// setFixedWidth() sets the minimum and maximum alike, so this is right even before the first
// layout pass.
int Layout2Columns::leftWidth() const { return m_leftColumn->minimumWidth(); }

}  // namespace quarnel

#include "moc_layout_2_columns.cpp"
