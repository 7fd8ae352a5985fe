#pragma once

#include "state/app_router_provider.h"

#include <QWidget>

#include <functional>

namespace quarnel {

// One sidebar entry.
struct NavItem {
    AppRoute route;
    QString label;
    QString icon;  // asset path
    bool active;   // the route table holds a route of this feature
};

// The vertical list of the two features; the selected one is marked by a bar
// along its left edge and drawn in the accent colour; a cyan dot tells that
// the feature has a route.
class QNSidebar : public QWidget {
    Q_OBJECT
public:
    using OnTap = std::function<void(const NavItem&)>;

    QNSidebar(QList<NavItem> items, const NavItem& selected, OnTap onTap, QWidget* parent = nullptr);

    void setItems(QList<NavItem> items, const NavItem& selected);
    const QList<NavItem>& items() const { return items_; }
    const NavItem& selected() const { return selected_; }
    // The clickable block of an entry, found by its label.
    QWidget* entry(const QString& label) const;
    // Gives the selected entry the keyboard focus.
    void setFocusToSelected();

private:
    void build();

    QList<NavItem> items_;
    NavItem selected_;
    OnTap onTap_;
    QList<QWidget*> entries_;
};

}  // namespace quarnel
