/*
 * Arranges three replaceable views on a grid of two rows and two columns, where row 1 and column 1
 * take the spare room. The setters swap views through place(), while takePage() empties the page's
 * slot and hands the page back alive.
 */
#include "ui/components/layout_main.h"

#include <QGridLayout>

namespace quarnel {

LayoutMain::LayoutMain(QWidget* topBar, QWidget* sidebar, QWidget* page, QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setColumnMinimumWidth(0, kSidebarWidth);
    m_grid->setColumnStretch(1, 1);
    m_grid->setRowStretch(1, 1);
    setTopBar(topBar);
    setSidebar(sidebar);
    setPage(page);
}

void LayoutMain::place(QWidget*& slot, QWidget* view, int row, int column, int columnSpan) {
    // Setting the view already shown must stop here, or it would be deleted and then added again.
    if (slot == view) return;
    delete slot;
    slot = view;
    if (view) m_grid->addWidget(view, row, column, 1, columnSpan);
}

void LayoutMain::setTopBar(QWidget* topBar) { place(m_topBar, topBar, 0, 0, 2); }

void LayoutMain::setSidebar(QWidget* sidebar) {
    place(m_sidebar, sidebar, 1, 0, 1);
    if (m_sidebar) m_sidebar->setFixedWidth(kSidebarWidth);
}

void LayoutMain::setPage(QWidget* page) { place(m_page, page, 1, 1, 1); }

QWidget* LayoutMain::takePage() {
    QWidget* page = m_page;
    // With the slot emptied, a later setPage() cannot delete the page, which now belongs to the
    // caller.
    m_page = nullptr;
    if (page) {
        m_grid->removeWidget(page);
        page->setParent(nullptr);
    }
    return page;
}

}  // namespace quarnel

#include "moc_layout_main.cpp"
