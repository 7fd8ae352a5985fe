#pragma once

#include "ui/components/qn_icon.h"
#include "ui/components/qn_text_style.h"

#include <QAbstractButton>
#include <QPen>

#include <functional>
#include <optional>

namespace quarnel {

class QNLoadingIcon;

enum class QNButtonType { primary, secondary, select, link };

// The kit's button.
//
// The disabled flag is the widget's enabled state (setEnabled(false)); together
// with the loading flag it gives the grey look. A button is inert (ignores mouse
// and keyboard, shows no hover or press feedback) when disabled, loading, or when
// it has no action: neither setAction() nor a connection to triggered()/clicked().
//
// The label is shown literally: an "&" is an ampersand, never a keyboard
// shortcut. A label wider than the button is elided; the whole text then
// becomes the tooltip. The accessible name follows the label unless a screen
// sets its own.
class QNButton : public QAbstractButton {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    static constexpr int kDefaultHeight = 44;

    explicit QNButton(const QString& text = {}, QNButtonType type = QNButtonType::primary,
                      QWidget* parent = nullptr);
    QNButton(const QString& text, QNButtonType type, Action action, QWidget* parent = nullptr);

    QNButtonType type() const { return m_type; }
    void setType(QNButtonType type);

    // Replaces QAbstractButton::setText: the content row follows the new text,
    // and "&" stays an ampersand (no mnemonic).
    void setText(const QString& text);

    void setAction(Action action);
    bool hasAction() const;

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    bool isInert() const;
    // Disabled or loading: the grey look (for select only the disabled flag greys the label).
    bool isGreyedOut() const;
    // A disabled (not busy) secondary button: outlined in grey, lighter than
    // an enabled one rather than a heavy grey pill.
    bool isLightlyDisabled() const;

    // Width: natural (default) or fill the width the parent offers; for a fixed
    // width use QWidget::setFixedWidth(). Height: 44 unless set (30 or 25 for small ones).
    void setFillWidth(bool fill);
    bool fillsWidth() const { return m_fillWidth; }
    // Natural width at most, but the layout may make it narrower, down to a few
    // characters; the label is then elided. For labels that hold a user's text.
    void setShrinkable(bool shrinkable);
    bool isShrinkable() const { return m_shrinkable; }
    // The label does not fit the button's width and is drawn elided.
    bool isElided() const;
    void setButtonHeight(int height) { setFixedHeight(height); }

    // Horizontal text alignment of a link within its box (centre unless set).
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }

    // An icon after the label, in the label's colour (primary and secondary only).
    void setTrailingIcon(std::optional<QNIconGlyph> glyph);
    std::optional<QNIconGlyph> trailingIcon() const { return m_trailing; }

    // A view shown instead of the label and icon; the button takes ownership.
    // Give the button an accessible name when the content has no text of its own.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Secondary only: fill (none by default) and outline (1-pixel ink by default;
    // QPen(Qt::NoPen) for none).
    void setBackgroundColor(const QColor& color);
    void setBorder(const QPen& pen);

    // Merged over the type's own text style.
    void setTextStyle(const QNTextStyle& style);
    QNTextStyle textStyle() const { return m_style; }
    // The style that the label is drawn in: type style, given style, state colour.
    QNTextStyle effectiveTextStyle() const;

    // Size of the trailing and loading icon: 1.2 times the label's font size.
    qreal iconSize() const;
    // Corner radius of primary and secondary: the button's height (fully rounded ends).
    qreal cornerRadius() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The button was pressed while not inert (after the action ran).
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void runAction();
    void sync();
    void layoutChildren();
    QNTextStyle typeStyle() const;
    int horizontalPadding() const;
    bool showsTrailing() const;
    QColor labelColor() const;
    qreal availableTextWidth() const;
    // The label's font: the style's, made a little smaller (down to three
    // quarters) where that spares a primary or secondary label its ellipsis.
    QFont labelFont() const;
    void followText();
    void updateToolTip();

    QNButtonType m_type;
    Action m_action;
    bool m_loading = false;
    bool m_fillWidth = false;
    bool m_shrinkable = false;
    QString m_autoName;     // the accessible name that follows the label
    QString m_autoToolTip;  // the tooltip set for an elided label
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    std::optional<QNIconGlyph> m_trailing;
    QWidget* m_content = nullptr;
    QNColorRef m_background;  // invalid: none
    QPen m_border;
    QNColorRef m_borderColor;  // the kit's ink unless set: follows the scheme
    QNTextStyle m_style;
    QNLoadingIcon* m_spinner;
};

}  // namespace quarnel
