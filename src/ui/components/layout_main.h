#pragma once

#include <QWidget>

class QGridLayout;

namespace quarnel {

// The signed-in frame: the top bar across the full width; below it the sidebar
// in a 77-pixel column and the page filling the rest, both to the bottom edge.
class LayoutMain : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSidebarWidth = 77;

    LayoutMain(QWidget* topBar = nullptr, QWidget* sidebar = nullptr, QWidget* page = nullptr,
               QWidget* parent = nullptr);

    // Each replaces (and deletes) the previous view; the frame takes ownership.
    void setTopBar(QWidget* topBar);
    void setSidebar(QWidget* sidebar);
    void setPage(QWidget* page);
    // Takes the page out of the frame without deleting it (nothing when none).
    QWidget* takePage();

    QWidget* topBar() const { return m_topBar; }
    QWidget* sidebar() const { return m_sidebar; }
    QWidget* page() const { return m_page; }

private:
    void place(QWidget*& slot, QWidget* view, int row, int column, int columnSpan);

    QGridLayout* m_grid;
    QWidget* m_topBar = nullptr;
    QWidget* m_sidebar = nullptr;
    QWidget* m_page = nullptr;
};

}  // namespace quarnel
