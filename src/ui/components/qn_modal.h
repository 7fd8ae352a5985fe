#pragma once

#include <QWidget>

class QLabel;

namespace quarnel {

class QNIconButton;
class QNScrollArea;

// The frame of a modal dialog: white, corners of radius 12, the title (bold, 20,
// padded 16) beside a close control, above one content view. It is as tall as
// its content at the width it gets (height-for-width), up to its maximum size;
// beyond that, or in a window too small for it, the content scrolls.
class QNModal : public QWidget {
    Q_OBJECT

public:
    explicit QNModal(const QString& title = {}, QWidget* content = nullptr, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);

    // Whether the frame scrolls the content when room runs out, or the
    // content scrolls a part of itself (a list below a filter field).
    enum class Scrolling { byFrame, byContent };

    // Replaces (and deletes) the previous content; the frame takes ownership.
    void setContent(QWidget* content, Scrolling scrolling = Scrolling::byFrame);
    QWidget* content() const { return m_content; }

    // The width the dialog asks for; the window may give it less. Without one
    // it asks for its content's width.
    void setPreferredWidth(int width);

    QNIconButton* closeButton() const { return m_close; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // The close control was pressed; the dialog stack closes the dialog.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The close control is the last stop of the dialog's Tab order.
    void placeCloseLast();

    QLabel* m_title;
    QWidget* m_titleBox;
    QNIconButton* m_close;
    QNScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    int m_preferredWidth = 0;
};

}  // namespace quarnel
