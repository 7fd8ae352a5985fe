#include "ui/components/qn_accessible.h"

#include "i18n/locale_settings.h"
#include "ui/components/qn_button.h"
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

class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QNButton* b)
        : QAccessibleWidget(b, b->type() == QNButtonType::link ? QAccessible::Link : QAccessible::PushButton) {}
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

class LoadingIconAccessible : public QAccessibleWidget {
public:
    explicit LoadingIconAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Animation) {}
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

class StatusIndicatorAccessible : public QAccessibleWidget {
public:
    explicit StatusIndicatorAccessible(QNStatusIndicator* w) : QAccessibleWidget(w, QAccessible::Indicator) {}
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
class RoleAccessible : public QAccessibleWidget {
public:
    explicit RoleAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Role(w->property(kRoleProperty).toInt())) {}
    QAccessible::Role role() const override { return QAccessible::Role(widget()->property(kRoleProperty).toInt()); }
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
    if (qobject_cast<QNLoadingIcon*>(w)) return new LoadingIconAccessible(w);
    if (auto* s = qobject_cast<QNStatusIndicator*>(w)) return new StatusIndicatorAccessible(s);
    return nullptr;
}

}  // namespace

void installKitAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setKitAccessibleRole(QWidget* widget, QAccessible::Role role, std::function<void()> press) {
    installKitAccessibility();
    widget->setProperty(kRoleProperty, int(role));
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
