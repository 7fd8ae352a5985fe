/*
 * Builds the window's top row and the popup menu that opens from its account button. State or
 * language changes run refresh(), which rewrites the two button texts; clicks leave as signals.
 * openMenu() creates a fresh AccountMenu each time and forwards its chosen signal as itemChosen,
 * and the menu deletes itself once closed. A hidden bar stops early in its constructor, so it has
 * no buttons and no state binding.
 */
#include "ui/window/qn_topbar.h"

#include "state/app_state.h"

#include "ui/components/qn_accessible.h"

#include "i18n/locale_settings.h"
#include "state/auth_provider.h"
#include "ui/components/asset_image.h"
#include "ui/components/assets.h"
#include "ui/components/hover_container.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_icon.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"
#include "ui/components/state_binding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarnel {

namespace {

constexpr int kBarHeight = 64;
constexpr const char* kLogo = "assets/quarnel_logo_white_on_dark.png";
constexpr const char* kMyAccountIcon = "assets/icons/icon_my_account.png";



}  // namespace

// ---- AccountMenu ----

QString AccountMenu::entryText(QNTopbarItem item) {
    switch (item) {
    case QNTopbarItem::myAccount: return t().app.my_account;
    case QNTopbarItem::settings: return t().app.settings;
    case QNTopbarItem::changeLanguage: return t().common.change_language;
    case QNTopbarItem::reportBug: return t().app.report_a_bug;
    case QNTopbarItem::signOut: return t().app.sign_out;
    }
    return {};
}

// Qt::Popup makes this a top-level window that closes on a click outside it, even though it has a
// parent.
AccountMenu::AccountMenu(const QString& userName, QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("accountMenu"));
    setKitAccessibleRole(this, QAccessible::PopupMenu);
    setAccessibleNameQuietly(this, userName);
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent() fills just a rounded shape, so the window's corners must be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 8, 6, 8);
    column->setSpacing(0);
    // This order must match the enum's declaration order, because entry() uses the enum value as
    // an index into entries_.
    for (QNTopbarItem item : {QNTopbarItem::myAccount, QNTopbarItem::settings, QNTopbarItem::changeLanguage,
                              QNTopbarItem::reportBug, QNTopbarItem::signOut}) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(14, 10, 18, 10);
        row->setSpacing(8);
        auto* label = new QLabel(entryText(item), content);
        // Plain text keeps the label from interpreting markup in a translation.
        label->setTextFormat(Qt::PlainText);
        label->setFont(kitFont(15, QFont::DemiBold));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colors::ink);
        label->setPalette(pal);
        row->addWidget(label);
        if (item == QNTopbarItem::myAccount) {
            auto* icon = new QLabel(content);
            icon->setPixmap(assetPixmap(QString::fromLatin1(kMyAccountIcon), QSize(16, 16), colors::ink,
                                        devicePixelRatioF()));
            row->addWidget(icon);
        }
        row->addStretch(1);
        auto* entry = new HoverContainer(content, this);
        entry->setObjectName(QStringLiteral("menuEntry%1").arg(int(item)));
        setAccessibleNameQuietly(entry, entryText(item));
        setKitAccessibleRole(entry, QAccessible::MenuItem);
        connect(entry, &HoverContainer::clicked, this, [this, item] {
            // The popup closes before receivers run, so anything they open does not compete with
            // it. WA_DeleteOnClose deletes through the event loop, so the menu is still valid for
            // the emit that follows.
            close();
            Q_EMIT chosen(item);
        });
        column->addWidget(entry);
        entries_ << entry;
    }
    setMinimumWidth(210);
}

// value() gives null for an index outside the list, which is why openMenu() tests the result.
HoverContainer* AccountMenu::entry(QNTopbarItem item) const { return entries_.value(int(item)); }

void AccountMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        int at = -1;
        for (int i = 0; i < entries_.size(); ++i)
            if (entries_[i]->hasFocus()) at = i;
        const int n = int(entries_.size());
        // Both directions wrap around. With five entries, Down goes from 4 to (4 + 1) % 5 = 0 and
        // Up goes from 0 to 4. With nothing focused, at is -1, so Down picks the first entry and
        // Up the last.
        at = event->key() == Qt::Key_Down ? (at + 1) % n : (at <= 0 ? n - 1 : at - 1);
        entries_[at]->setFocus(Qt::TabFocusReason);
        return;
    }
    QFrame::keyPressEvent(event);
}

void AccountMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, colors::surface);
    painter.strokePath(path, QPen(colors::cardBorder, 1));
}

// ---- QNTopbar ----

QString QNTopbar::planText() const {
    const auto& user = state_.auth().user;
    return t().app.plan_plan(user ? user->getPlanDisplayName() : QStringLiteral("Unknown"));
}

QString QNTopbar::userText() const {
    const auto& user = state_.auth().user;
    return user ? user->name : QStringLiteral("User");
}

QNTopbar::QNTopbar(AppState& state, bool hidden, QWidget* parent) : QWidget(parent), hidden_(hidden), state_(state) {
    setObjectName(QStringLiteral("topbar"));
    // The top system inset is 0 for a window with a normal title bar.
    if (hidden_) {
        // Returning here leaves plan_ and account_ null, so planButton() and accountButton() give
        // null for a hidden bar. refresh() dereferences both, and it is bound only further down.
        setFixedHeight(0);
        return;
    }
    setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(16);
    row->addWidget(new AssetImage(QString::fromLatin1(kLogo), 30, 120, QStringLiteral("Quarnel"), this), 0, Qt::AlignVCenter);
    row->addStretch(1);

    plan_ = new QNButton(QString(), QNButtonType::link, [this] { Q_EMIT planTapped(); }, this);
    plan_->setObjectName(QStringLiteral("planLabel"));
    plan_->setTextStyle(QNTextStyle{
        .fontSize = 14, .weight = QFont::Bold, .color = Qt::white, .letterSpacing = {}, .underline = false});
    plan_->setButtonHeight(32);
    // Names and plans come from the account platform, of any length: the
    // buttons give way (elided, whole text as tooltip) before the window widens.
    plan_->setShrinkable(true);
    row->addWidget(plan_, 0, Qt::AlignVCenter);

    account_ = new QNButton(QString(), QNButtonType::secondary, [this] { openMenu(); }, this);
    account_->setObjectName(QStringLiteral("accountButton"));
    account_->setBorder(QPen(QColor(255, 255, 255, 150), 1));
    account_->setButtonHeight(36);
    account_->setTextStyle(QNTextStyle{
        .fontSize = 15, .weight = QFont::Bold, .color = Qt::white, .letterSpacing = {}, .underline = {}});
    account_->setTrailingIcon(QNIconGlyph::person);
    account_->setShrinkable(true);
    row->addWidget(account_, 0, Qt::AlignVCenter);

    // Bound after both buttons exist, because refresh() uses them. The language is included since
    // the plan text is translated.
    bindState(this, [this] { refresh(); }, language(), &state_.auth());
}

QSize QNTopbar::sizeHint() const {
    const QSize natural = QWidget::sizeHint();
    // If the layout would naturally like 500 pixels but can shrink to 300, this reports 300. The
    // height is passed on unchanged.
    return {std::min(natural.width(), minimumSizeHint().width()), natural.height()};
}

void QNTopbar::refresh() {
    // In place: focus on either button and an open menu stay.
    plan_->setText(planText());
    account_->setText(userText());
}

void QNTopbar::openMenu() {
    // Closing also schedules the old menu's deletion, so at most one stays open while menu_ moves
    // on to the new one.
    if (menu_) menu_->close();
    menu_ = new AccountMenu(userText(), this);
    connect(menu_, &AccountMenu::chosen, this, &QNTopbar::itemChosen);
    // The size must be settled before width() is used to right-align the menu.
    menu_->adjustSize();
    // The menu's right edge sits 8 pixels in from the bar's. For a bar 1000 wide and a menu 210
    // wide, the menu's left edge is at 992 - 210 = 782 from the bar's left, directly below the
    // bar.
    const QPoint anchor = mapToGlobal(QPoint(width() - 8, height()));
    menu_->move(anchor.x() - menu_->width(), anchor.y());
    menu_->show();
    // Focusing the first entry gives the arrow keys a starting point: the first Down moves to the
    // second entry.
    if (HoverContainer* first = menu_->entry(QNTopbarItem::myAccount)) first->setFocus(Qt::PopupFocusReason);
}

void QNTopbar::paintEvent(QPaintEvent*) {
    if (hidden_) return;
    QPainter painter(this);
    painter.fillRect(rect(), colors::topBar);
}

}  // namespace quarnel

#include "moc_qn_topbar.cpp"
