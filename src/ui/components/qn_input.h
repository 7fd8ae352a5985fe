#pragma once

#include "ui/components/qn_text_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVariantAnimation;

namespace quarnel {

enum class QNInputType { text, password };

// A single-line text field with a floating label, filling the available width.
// The text lives in a QNTextController (the input makes its own when none is
// given). Enter runs the submit action once; it reads the text from the controller.
class QNInput : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    static constexpr QChar kPasswordCharacter = QChar(0x2022);  // "•"

    explicit QNInput(QNInputType type = QNInputType::text, const QString& label = {},
                     QNTextController* controller = nullptr, QWidget* parent = nullptr);

    QNInputType type() const { return m_type; }

    QString label() const { return m_label; }
    void setLabel(const QString& label);

    QNTextController* controller() const { return m_controller; }
    // The text of the controller.
    QString text() const;
    void setText(const QString& text);

    void setSubmitAction(Action action) { m_submit = std::move(action); }

    // The edit inside, for focus chains and tests.
    QLineEdit* lineEdit() const { return m_edit; }

    // The label sits on the border (focused or not empty) instead of in the field.
    bool isLabelFloating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Enter was pressed (after the submit action ran).
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateFloat(bool animate);
    QRectF fieldRect() const;

    QNInputType m_type;
    QString m_label;
    QPointer<QNTextController> m_controller;
    QLineEdit* m_edit;
    Action m_submit;
    QVariantAnimation* m_float;  // 0: label in the field, 1: on the border
    qreal m_floatPos = 0;
};

}  // namespace quarnel
