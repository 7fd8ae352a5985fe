#pragma once

#include "ui/components/qn_button.h"
#include "ui/screens/veiled_access/veil_access_left.h"
#include "ui/screens/veiled_access/veil_access_map.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quarnel {

class WidgetViewContext;

// The privacy route screen: loads the node data shortly after it is created,
// shows the control panel, and beside it the map when the window is wider
// than 800. Views follow the provider's notifications.
class VeiledAccessPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeftWidth = 380;

    explicit VeiledAccessPage(QWidget* parent = nullptr);
    ~VeiledAccessPage() override;

    std::optional<QString> loadError() const { return error_; }
    VeilAccessLeft* leftPanel() const { return left_; }
    // The map panel while shown.
    VeilAccessMap* mapPanel() const { return map_; }
    QNButton* mapButton() const { return mapButton_; }

public Q_SLOTS:
    // Builds the views again from the current state (also after a language change).
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    // Follows the state: the panel is rebuilt, the map keeps its pan and zoom.
    void refresh();
    void setLeftPanel();
    void updateMapButton();
    void placeMapButton();
    bool wantsMap() const;

    std::shared_ptr<WidgetViewContext> context_;
    std::optional<QString> error_;
    QWidget* body_ = nullptr;
    QWidget* leftArea_ = nullptr;
    QPointer<VeilAccessLeft> left_;
    QPointer<VeilAccessMap> map_;
    QPointer<QNButton> mapButton_;
    bool wide_ = false;
};

}  // namespace quarnel
