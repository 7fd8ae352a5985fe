#pragma once

#include "ui/components/qn_button.h"
#include "ui/components/qn_theme.h"

namespace quarnel {

// The settings row for the window's scheme: "Appearance: <choice>", opening a
// selection of "Same as the system", "Light" and "Dark". A choice applies at
// once and is stored as the preference "theme".
class ThemeChoiceButton : public QNButton {
    Q_OBJECT
public:
    explicit ThemeChoiceButton(QWidget* parent = nullptr);

    static QString choiceText(QNThemeChoice choice);
    // The choices in the order the selection shows them.
    static QList<QNThemeChoice> choices();

private:
    void refresh();
    void choose();
};

}  // namespace quarnel
