#include "ui/components/qn_accessible.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_check_box.h"
#include "ui/components/qn_loading_icon.h"
#include "ui/components/qn_status_indicator.h"

#include <QAccessibleWidget>
#include <QMetaMethod>
#include <QWidget>

namespace quarnel {
namespace {

constexpr const char* kRoleProperty = "qnAccessibleRole";
constexpr const char* kSelectedProperty = "qnAccessibleSelected";
constexpr const char* kPressName = "qnAccessiblePress";

// The press action of a widget without a clicked() signal, as a child object.
class PressAction : public QObject {
public:
    PressAction(std::function<void()> fn, QObject* parent) : QObject(parent), fn_(std::move(fn)) {
        setObjectName(QLatin1String(kPressName));
    }
    void run() const { fn_(); }

private:
    std::function<void()> fn_;
};

// Every interface the kit makes, so that one Qt made before the kit claimed
// its widget can be told apart.
class KitAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
};

class ButtonAccessible : public KitAccessible {
public:
    explicit ButtonAccessible(QNButton* b)
        : KitAccessible(b, b->type() == QNButtonType::link ? QAccessible::Link : QAccessible::PushButton) {}
    QNButton* button() const { return static_cast<QNButton*>(widget()); }

    QAccessible::Role role() const override {
        return button()->type() == QNButtonType::link ? QAccessible::Link : QAccessible::PushButton;
    }
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = button()->text();
        // A busy button says so in the current language, also where a tool ignores the busy state.
        if (t == QAccessible::Description && s.isEmpty() && button()->isLoading()) s = quarnel::t().common.loading;
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = button()->isLoading();
        s.pressed = button()->isDown();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (!button()->isInert()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// The box as Qt's own check box, except that Toggle clicks it: the click is
// where a box's rule (nextCheckState) and its clicked() handlers run, which
// Qt's toggle() passes by.
class CheckBoxAccessible : public KitAccessible {
public:
    explicit CheckBoxAccessible(QNCheckBox* b) : KitAccessible(b, QAccessible::CheckBox) {}
    QNCheckBox* box() const { return static_cast<QNCheckBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = box()->text();
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = box()->isChecked();
        s.pressed = box()->isDown();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (box()->isEnabled()) names.prepend(toggleAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) {
            if (box()->isEnabled()) box()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

class LoadingIconAccessible : public KitAccessible {
public:
    explicit LoadingIconAccessible(QWidget* w) : KitAccessible(w, QAccessible::Animation) {}
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = quarnel::t().common.loading;
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = true;
        return s;
    }
};

// A picture named by its state: AT-SPI has no indicator role (Qt's would
// reach a screen reader as "unknown").
class StatusIndicatorAccessible : public KitAccessible {
public:
    explicit StatusIndicatorAccessible(QNStatusIndicator* w) : KitAccessible(w, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !s.isEmpty()) return s;
        const auto& sr = quarnel::t().common.screen_reader;
        switch (static_cast<QNStatusIndicator*>(widget())->state()) {
        case QNStatusIndicatorState::active: return sr.active;
        case QNStatusIndicatorState::inactive: return sr.inactive;
        case QNStatusIndicatorState::loading: return quarnel::t().common.loading;
        }
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = static_cast<QNStatusIndicator*>(widget())->state() == QNStatusIndicatorState::loading;
        return s;
    }
};

// A widget that a screen gave a role: clickable through its clicked() signal.
class RoleAccessible : public KitAccessible {
public:
    explicit RoleAccessible(QWidget* w)
        : KitAccessible(w, QAccessible::Role(w->property(kRoleProperty).toInt())) {}
    QAccessible::Role role() const override { return QAccessible::Role(widget()->property(kRoleProperty).toInt()); }
    // A menu entry, a list row or a tab is one thing to a screen reader: its
    // name says it all, and the labels and icons drawing it are no more
    // places to stop.
    int childCount() const override { return isLeaf() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return isLeaf() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return isLeaf() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant selected = widget()->property(kSelectedProperty);
        if (selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (press() || clickedSignal().isValid()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled()) {
            if (const PressAction* p = press()) p->run();
            else if (const QMetaMethod m = clickedSignal(); m.isValid()) m.invoke(widget());
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    bool isLeaf() const {
        const QAccessible::Role r = role();
        return r == QAccessible::MenuItem || r == QAccessible::ListItem || r == QAccessible::PageTab;
    }
    const PressAction* press() const {
        return dynamic_cast<const PressAction*>(
            widget()->findChild<QObject*>(QLatin1String(kPressName), Qt::FindDirectChildrenOnly));
    }
    QMetaMethod clickedSignal() const {
        const QMetaObject* mo = widget()->metaObject();
        const int i = mo->indexOfSignal("clicked()");
        return i < 0 ? QMetaMethod() : mo->method(i);
    }
};

QAccessibleInterface* kitFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (w->property(kRoleProperty).isValid()) return new RoleAccessible(w);
    if (auto* b = qobject_cast<QNButton*>(w)) return new ButtonAccessible(b);
    if (auto* c = qobject_cast<QNCheckBox*>(w)) return new CheckBoxAccessible(c);
    if (qobject_cast<QNLoadingIcon*>(w)) return new LoadingIconAccessible(w);
    if (auto* s = qobject_cast<QNStatusIndicator*>(w)) return new StatusIndicatorAccessible(s);
    return nullptr;
}

}  // namespace

void installKitAccessibility(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // With a bridge on, Qt makes a widget's interface at its first event,
    // often inside a base class's constructor, before the kit can claim it
    // (a role set afterwards would never be seen). Such an interface goes;
    // the next query makes the kit's.
    if (!widget || !QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<KitAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void setKitAccessibleRole(QWidget* widget, QAccessible::Role role, std::function<void()> press) {
    widget->setProperty(kRoleProperty, int(role));
    installKitAccessibility(widget);
    delete widget->findChild<QObject*>(QLatin1String(kPressName), Qt::FindDirectChildrenOnly);
    if (press) new PressAction(std::move(press), widget);
}

void setKitAccessibleSelected(QWidget* widget, bool selected) {
    widget->setProperty(kSelectedProperty, selected);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace quarnel
