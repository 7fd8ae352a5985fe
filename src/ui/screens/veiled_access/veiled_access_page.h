#pragma once

#include <QWidget>

namespace quarnel {

// The privacy route screen: the control panel and, on wide windows, the map.
class VeiledAccessPage : public QWidget {
    Q_OBJECT
public:
    explicit VeiledAccessPage(QWidget* parent = nullptr);
    ~VeiledAccessPage() override;
};

}  // namespace quarnel
