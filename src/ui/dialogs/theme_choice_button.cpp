/*
 * Shows the theme choice on a button and opens the selection dialog to change it. A pick is stored
 * in the preferences and then applied through QNTheme, from whose choice the button's text is
 * built again; the button holds no choice of its own.
 */
#include "ui/dialogs/theme_choice_button.h"

#include "i18n/locale_settings.h"
#include "state/quarnel_preferences.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/dialogs/dialogs.h"
#include "ui/components/state_binding.h"

#include <QPointer>

namespace quarnel {

// The order is that of the dialog's rows, and choose() turns a picked row back into a choice by
// position: 0 is system, 2 is dark.
QList<QNThemeChoice> ThemeChoiceButton::choices() {
    return {QNThemeChoice::system, QNThemeChoice::light, QNThemeChoice::dark};
}

QString ThemeChoiceButton::choiceText(QNThemeChoice choice) {
    switch (choice) {
    case QNThemeChoice::system: return t().settings.appearance.system;
    case QNThemeChoice::light: return t().settings.appearance.light;
    case QNThemeChoice::dark: return t().settings.appearance.dark;
    }
    return {};
}

ThemeChoiceButton::ThemeChoiceButton(QWidget* parent) : QNButton(QString(), QNButtonType::select, parent) {
    setObjectName(QStringLiteral("themeChoice"));
    setFillWidth(true);
    setAction([this] { choose(); });
    bindState(this, [this] { refresh(); }, language(), &QNTheme::instance());
}

void ThemeChoiceButton::refresh() {
    const QString text = t().settings.appearance.appearance_theme(choiceText(QNTheme::instance().choice()));
    setText(text);
    setAccessibleNameQuietly(this, text);
}

void ThemeChoiceButton::choose() {
    QStringList items;
    for (QNThemeChoice choice : choices()) items << choiceText(choice);
    QPointer<ThemeChoiceButton> self(this);
    showSelectDialog(
        this,
        [self](int index) {
            // An index outside the list falls back to system. Storing and applying do not need the
            // button, so they happen even if it is gone by now.
            const QNThemeChoice choice = choices().value(index, QNThemeChoice::system);
            QuarnelPreferences::setTheme(themeChoiceKey(choice));
            QNTheme::instance().setChoice(choice);
            if (self) self->refresh();  // the scheme may stay the same
        },
        items, t().settings.appearance.select_appearance, int(choices().indexOf(QNTheme::instance().choice())));
}

}  // namespace quarnel

#include "moc_theme_choice_button.cpp"
