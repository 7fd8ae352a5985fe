#pragma once

#include "ui/components/qn_check_box.h"

#include <QLabel>

#include <functional>

namespace quarnel {

class AppState;

// A checkbox that shows a value owned by the privacy state: it follows the
// state's changes, and a click asks for the opposite value instead of
// toggling, so a refused change leaves it as it was. However it is toggled
// (mouse, Space, a screen reader's Toggle, setChecked or toggle() in code)
// the box asks the same way and shows the state's value.
// It is the kit's box, so it looks like every other checkbox of the window.
class RequestCheckBox : public QNCheckBox {
    Q_OBJECT
public:
    RequestCheckBox(AppState& state, std::function<bool()> value, std::function<void(bool)> onRequest, QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
    void checkStateSet() override;

private:
    void request(bool wanted);

    std::function<bool()> value_;
    std::function<void(bool)> onRequest_;
    bool showingValue_ = false;
    AppState& state_;
};

// The wrapping text after a checkbox; clicking it clicks the box.
class CheckBoxText : public QLabel {
    Q_OBJECT
public:
    CheckBoxText(const QString& text, QAbstractButton* box, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QAbstractButton* box_;
};

// A row of a box and its text; the text is also the box's accessible name.
QWidget* checkBoxRow(RequestCheckBox* box, const QString& text, QWidget* parent = nullptr);

}  // namespace quarnel
