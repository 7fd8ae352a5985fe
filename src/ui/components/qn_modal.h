#pragma once

#include <QWidget>

class QLabel;

namespace quarnel {

// The frame of a modal dialog: white, corners of radius 12, the title (bold, 20,
// padded 16) above one content view; as tall as its content unless the caller
// fixes its size.
class QNModal : public QWidget {
    Q_OBJECT

public:
    explicit QNModal(const QString& title = {}, QWidget* content = nullptr, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);

    // Replaces (and deletes) the previous content; the frame takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QWidget* m_titleBox;
    QWidget* m_content = nullptr;
};

}  // namespace quarnel
