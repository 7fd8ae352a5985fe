#pragma once

#include "records/quarnel_tenant_access.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

namespace quarnel {

class ViewContext;

// The user's service accesses; starts and stops the tunnel to one of them.
// Tunnel status lives in GlobalProvider's route table.
class VeiledServiceProvider : public QObject {
    Q_OBJECT
public:
    static VeiledServiceProvider& instance();

    bool isReady = false;
    QList<QuarnelTenantAccess> accesses;

    QCoro::Task<void> fetchData();
    QCoro::Task<void> connectOrDisconnect(ViewContext* context, QuarnelTenantAccess access);
    void clearReadyState();
    void reset();

Q_SIGNALS:
    void changed();

private:
    VeiledServiceProvider() = default;
};

}  // namespace quarnel
