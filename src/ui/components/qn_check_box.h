#pragma once

#include <QCheckBox>

namespace quarnel {

// A checkbox drawn in the kit's colours: an ink box, filled with the accent
// and ticked in white when checked. Its text is shown literally ("&" binds no key).
// Without a text it is the bare box, for rows whose text is a label of its own.
class QNCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit QNCheckBox(const QString& text, QWidget* parent = nullptr);
    // Replaces QAbstractButton::setText: no mnemonic, the accessible name follows.
    void setText(const QString& text);
    // A long text wraps onto more lines within the width the layout gives.
    void setWordWrap(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRect textRect(int width) const;
    bool wordWrap_ = false;
};

}  // namespace quarnel
