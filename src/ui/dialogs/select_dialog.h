#pragma once

#include "ui/components/qn_modal.h"

#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace quarnel {

class HoverContainer;

// The selection dialog's body: a filter field, then one clickable row per
// item in a scrolling column. Rows keep their item index whatever the filter.
class SelectDialog : public QNModal {
    Q_OBJECT
public:
    using OnSelect = std::function<bool(int)>;
    using ItemBuilder = std::function<QWidget*(int index, bool selected)>;

    static constexpr int kContentWidth = 316;
    static constexpr int kContentHeight = 381;

    SelectDialog(const QString& title, int count, const ItemBuilder& itemBuilder, int selectedIndex,
                 OnSelect onSelect, QWidget* parent = nullptr);

    QLineEdit* filterField() const { return filter_; }
    // Item indices of the rows the filter lets through, in list order.
    QList<int> visibleIndices() const;
    // The row of an item (hidden or not), or nothing.
    HoverContainer* row(int index) const;
    // The keyboard row's item index, or -1.
    int currentIndex() const;

    // Case-insensitive containment, an empty filter matching everything.
    static bool matchesFilter(const QString& rowText, const QString& filter);
    // Every text shown in a row: labels, buttons and accessible names.
    static QString rowText(const QWidget* row);

    void choose(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void moveCurrent(int step);
    void setCurrent(int position);  // position in visibleIndices()

    struct Row {
        int index;
        QWidget* frame;
        HoverContainer* hover;
        QString text;
    };
    QList<Row> rows_;
    QLineEdit* filter_;
    QScrollArea* scroll_;
    QLabel* noMatches_;  // shown when the filter lets no row through
    OnSelect onSelect_;
    int current_ = -1;  // item index of the keyboard row
};

// The indices of `items` in reading order for the interface's language
// (QCollator: accents, case and the numbers within texts as a reader expects).
QList<int> readingOrder(const QStringList& items);

// The row of the text selection dialog: the text padded 10, semi-bold, blue
// when selected and ink otherwise.
QWidget* buildTextSelectRow(const QString& text, bool selected);

}  // namespace quarnel
