#pragma once

#include <QLabel>

namespace quarnel {

// One line of text from outside (a name, an address, a message), shown
// literally and elided at the right when the room is short; the whole text is
// then the tooltip. Its minimum width is a few characters, so a long name never
// widens the window. text() and the accessible name are always the whole text.
class QNElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit QNElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Replaces QLabel::setText: keeps plain text, tooltip and accessible name in step.
    void setText(const QString& text);
    // The text as drawn (elided or whole).
    QString shownText() const;
    bool isElided() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();

    QString m_autoToolTip;
};

}  // namespace quarnel
