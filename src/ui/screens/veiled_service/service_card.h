#pragma once

#include "records/quarnel_tenant_access.h"
#include "records/user_route_status.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace quarnel {

class AppState;

class QNButton;
class QNElidedLabel;
class QNIcon;
class QNStatusIndicator;

// One service access: organisation, name, tunnel status and the connect,
// "Open" and details buttons.
class ServiceCard : public QWidget {
    Q_OBJECT
public:
    explicit ServiceCard(AppState& state, QWidget* parent = nullptr);

    // Shows `access` with its tunnel in `status`; `busy` while a press of its
    // connect button is in flight (the button then ignores presses).
    void setAccess(const QuarnelTenantAccess& access, UserRouteStatus status, bool busy = false);
    const QuarnelTenantAccess& access() const { return access_; }

    QNButton* connectButton() const { return connect_; }
    QNButton* openButton() const { return open_; }
    QNButton* infoButton() const { return info_; }
    QString statusText() const;
    QNStatusIndicator* statusIndicator() const { return indicator_; }
    QNIcon* offlineIcon() const { return offline_; }

private:
    void onConnect();
    void onOpen();

    QuarnelTenantAccess access_;
    // The tunnel status last shown, to tell a screen reader when it changes.
    std::optional<UserRouteStatus> shownStatus_;
    QNElidedLabel* tenant_;
    QNElidedLabel* name_;
    QNStatusIndicator* indicator_;
    QNIcon* offline_;
    QLabel* status_;
    QNButton* connect_;
    QNButton* open_;
    QNButton* info_;
    AppState& state_;
};

}  // namespace quarnel
