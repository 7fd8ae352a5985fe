#pragma once

#include "ui/screens/veiled_access/map_card_texts.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quarnel {

class QNElidedLabel;

// The small card that the map shows beside a marker: a heading (the node's
// country, or the number of nodes of a group) over a list of lines that
// scrolls when it is long. Texts from the service are shown as plain text.
// Escape asks to close it. It takes the keyboard focus as one stop (the list
// scrolls with the arrow keys) and rings itself while it has it.
class MapNodeCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kMaxListHeight = 200;

    explicit MapNodeCard(QWidget* parent = nullptr);

    // The node identifiers whose texts it shows (the host keeps them for updates).
    void setContent(const QVariantList& identifiers, const MapCardTexts& texts);
    const QVariantList& identifiers() const { return identifiers_; }
    const MapCardTexts& texts() const { return texts_; }
    // Fits the list into at most this height for the whole card.
    void limitHeight(int height);

    QScrollArea* list() const { return scroll_; }
    QSize sizeHint() const override;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int listHeight() const;

    QVariantList identifiers_;
    MapCardTexts texts_;
    QNElidedLabel* heading_;
    QScrollArea* scroll_;
    QWidget* rows_ = nullptr;
    int heightLimit_ = QWIDGETSIZE_MAX;
};

}  // namespace quarnel
