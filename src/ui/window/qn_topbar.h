#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace quarnel {

class AppState;

class QNButton;
class HoverContainer;

enum class QNTopbarItem { myAccount, settings, changeLanguage, reportBug, signOut };

// The account menu: a popup below the top bar's right end with the five
// entries in order. Up/Down move between entries, Enter or Space chooses.
class AccountMenu : public QFrame {
    Q_OBJECT
public:
    // Named like the account button that opens it: `userName`.
    AccountMenu(const QString& userName, QWidget* parent = nullptr);
    HoverContainer* entry(QNTopbarItem item) const;
    static QString entryText(QNTopbarItem item);

Q_SIGNALS:
    void chosen(QNTopbarItem item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<HoverContainer*> entries_;
};

// The top bar: a strip for the window's top inset and, unless hidden, the
// dark row with the logo, the plan label and the account button.
class QNTopbar : public QWidget {
    Q_OBJECT
public:
    explicit QNTopbar(AppState& state, bool hidden, QWidget* parent = nullptr);

    bool isBarHidden() const { return hidden_; }
    QNButton* planButton() const { return plan_; }
    QNButton* accountButton() const { return account_; }
    // The open account menu, or nothing.
    AccountMenu* menu() const { return menu_; }

    // "Plan: " and the user's plan, or "Unknown" without a user.
    QString planText() const;
    // The user's name, or "User" without a user.
    QString userText() const;

    void openMenu();

    // Asks for no more width than its minimum: the name and plan take the room
    // there is, and never make the window wider.
    QSize sizeHint() const override;

Q_SIGNALS:
    void itemChosen(QNTopbarItem item);
    void planTapped();
    void logoTapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The name and plan of now, set on the buttons in place.
    void refresh();

    bool hidden_;
    QNButton* plan_ = nullptr;
    QNButton* account_ = nullptr;
    // Cleared by Qt when the menu goes, also while the bar itself is being destroyed.
    QPointer<AccountMenu> menu_;
    AppState& state_;
};

}  // namespace quarnel
