/*
 * Draws a column of clickable entries and reports which one was tapped. The constructor and
 * setItems() hand the item list to build(), which makes a custom-painted widget for each item and
 * gives it a callback that leads back to onTap_. When an update leaves the routes unchanged, the
 * existing widgets are refreshed instead, so focus survives. Selection is decided by comparing
 * labels, and entry() finds widgets by label too, so labels need to be distinct.
 */
#include "ui/window/qn_sidebar.h"

#include "i18n/locale_settings.h"
#include "ui/components/assets.h"
#include "ui/components/qn_accessible.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"
#include "ui/components/quiet_accessible_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quarnel {

namespace {

constexpr int kIcon = 28;

class SidebarEntry : public QWidget {
public:
    SidebarEntry(NavItem item, bool selected, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setFixedHeight(76);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setKitAccessibleRole(this, QAccessible::PageTab, [this] { onTap_(); });
        set(std::move(item), selected);
    }
    bool dotShown() const { return item_.active; }
    const NavItem& item() const { return item_; }

    // Used by the constructor and again by setItems(), so painted state and accessibility state
    // change together. The label also becomes the accessible name, which QNSidebar::entry()
    // searches.
    void set(NavItem item, bool selected) {
        item_ = std::move(item);
        selected_ = selected;
        setAccessibleNameQuietly(this, item_.label);
        // The activity dot: the feature holds a route.
        setAccessibleDescriptionQuietly(this, item_.active ? t().common.screen_reader.active : QString());
        setKitAccessibleSelected(this, selected_);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = selected_ ? colors::selectedText : colors::mutedText;
        if (underMouse() && !selected_) p.fillRect(rect(), colors::hoverHighlight);
        if (selected_) {
            p.fillRect(rect(), QColor(0x28, 0x7C, 0xC7, 0x12));
            p.fillRect(QRect(0, 0, 4, height()), colors::accentDeep);
        }
        const QRect icon((width() - kIcon) / 2, 12, kIcon, kIcon);
        p.drawPixmap(icon, assetPixmap(item_.icon, icon.size(), color, devicePixelRatioF()));
        if (item_.active) {
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(colors::accent);
            // QRect's right() and bottom() are inclusive, so the +1 puts the dot's centre on the
            // icon's true corner. At a width of 100 the icon spans x 36 to 63 and y 12 to 39, and
            // the dot is centred on (64, 40).
            p.drawEllipse(QPointF(icon.right() + 1, icon.bottom() + 1), 5, 5);
        }
        p.setPen(color);
        p.setFont(kitFont(12, QFont::Bold));
        p.drawText(QRect(0, icon.bottom() + 6, width(), 18), Qt::AlignHCenter | Qt::AlignTop, item_.label);
        // The focus frame appears only if the window's focus last moved by keyboard, so a mouse
        // click leaves none.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            p.setPen(QPen(colors::accentDeep, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the entry cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
    }
    // QWidget's default handler ignores the press and would let it pass to the parent; accepting
    // it keeps the click with this entry.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            // A held key is swallowed without tapping again: the return below runs for repeats
            // too.
            if (!event->isAutoRepeat()) onTap_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    NavItem item_;
    bool selected_;
    std::function<void()> onTap_;
};

}  // namespace

QNSidebar::QNSidebar(QList<NavItem> items, const NavItem& selected, OnTap onTap, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("sidebar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::surfaceSunken);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    column->addStretch(1);
    build();
}

void QNSidebar::setItems(QList<NavItem> items, const NavItem& selected) {
    // The comparison must run before items_ is overwritten. build() keeps one entry per item, so
    // equal sizes also keep items_[i] in range. A reordered list counts as different and is
    // rebuilt.
    bool sameRoutes = items.size() == entries_.size();
    for (int i = 0; sameRoutes && i < items.size(); ++i)
        sameRoutes = items[i].route == items_[i].route;
    items_ = std::move(items);
    selected_ = selected;
    if (!sameRoutes) {
        build();
        return;
    }
    // The same entries: follow the dots and the selection in place, so a
    // focused entry keeps the focus.
    for (int i = 0; i < items_.size(); ++i)
        static_cast<SidebarEntry*>(entries_[i])->set(items_[i], items_[i].label == selected_.label);
}

QWidget* QNSidebar::entry(const QString& label) const {
    for (QWidget* e : entries_)
        if (e->accessibleName() == label) return e;
    return nullptr;
}

void QNSidebar::setFocusToSelected() {
    if (QWidget* e = entry(selected_.label)) e->setFocus(Qt::OtherFocusReason);
}

void QNSidebar::build() {
    // Entries may be rebuilt from inside their own click: delete later.
    for (QWidget* e : entries_) {
        e->hide();
        e->deleteLater();
    }
    entries_.clear();
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (int i = 0; i < items_.size(); ++i) {
        const NavItem& item = items_[i];
        // The callback captures the index, not the item, so after an in-place setItems() a tap
        // reports the item as it is now.
        auto* e = new SidebarEntry(item, item.label == selected_.label, [this, i] {
            const NavItem tapped = items_[i];  // a tap may change the items
            onTap_(tapped);
        }, this);
        e->setObjectName(QStringLiteral("sidebarEntry%1").arg(i));
        // Inserting at i keeps new entries ahead of the stretch added in the constructor, and
        // ahead of old entries still awaiting deletion.
        column->insertWidget(i, e);
        entries_ << e;
    }
}

}  // namespace quarnel

#include "moc_qn_sidebar.cpp"
