#pragma once

#include "ui/components/qn_icon.h"

#include <QAbstractButton>

namespace quarnel {

// A round button that shows one glyph of the icon set and nothing else: a
// faint disc under the pointer, a ring under keyboard focus. Its accessible
// name is the only text it has, so callers always give one.
class QNIconButton : public QAbstractButton {
    Q_OBJECT
public:
    QNIconButton(QNIconGlyph glyph, const QString& accessibleName, QWidget* parent = nullptr);

    QNIconGlyph glyph() const { return glyph_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QNIconGlyph glyph_;
    bool hovered_ = false;
};

}  // namespace quarnel
