#pragma once

#include <QWidget>

namespace quarnel {

// Two full-height panels side by side: the left one in a column of fixed width
// with a 2-pixel divider along its right edge, the right one filling the rest.
class Layout2Columns : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDividerWidth = 2;

    Layout2Columns(QWidget* left = nullptr, QWidget* right = nullptr, int leftWidth = 380,
                   QWidget* parent = nullptr);

    // Each replaces (and deletes) the previous panel; the layout takes ownership.
    void setLeft(QWidget* left);
    void setRight(QWidget* right);
    void setLeftWidth(int width);

    QWidget* left() const { return m_left; }
    QWidget* right() const { return m_right; }
    int leftWidth() const;

private:
    QWidget* m_leftColumn;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
};

}  // namespace quarnel
