#pragma once

#include "ui/components/qn_button.h"
#include "ui/screens/veiled_access/veil_access_left.h"
#include "ui/screens/veiled_access/veil_access_map.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quarnel {

class AppState;

class WidgetViewContext;

// The privacy route screen: loads the node data shortly after it is created,
// shows the control panel, and beside it the map when the window is wider
// than 800. The panel and the map button are built once and follow the
// state; only a change of width that shows or hides the map rearranges them.
class VeiledAccessPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeftWidth = 380;

    explicit VeiledAccessPage(AppState& state, QWidget* parent = nullptr);
    ~VeiledAccessPage() override;

    std::optional<QString> loadError() const { return error_; }
    VeilAccessLeft* leftPanel() const { return left_; }
    // The map panel while shown.
    VeilAccessMap* mapPanel() const { return map_; }
    QNButton* mapButton() const { return mapButton_; }

    // The map is shown beside the panel in a window wider than 800.
    static bool showsMapAt(int windowWidth);
    // The map button's window size: 600 x 720 without the map, 1200 x 720 with it.
    static QSize toggledWindowSize(int windowWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    // Follows the width, the state and the language (the panel follows them itself).
    void refresh();
    // A route that went down unasked is said in the alert bar, once.
    void tellRouteLoss();
    // Shows or hides the map column around the same panel.
    void arrange();
    void updateMapButton();
    void placeMapButton();
    void orderTabs();
    bool wantsMap() const;

    std::shared_ptr<WidgetViewContext> context_;
    std::optional<QString> error_;
    QWidget* leftArea_ = nullptr;
    VeilAccessLeft* left_ = nullptr;
    QNButton* mapButton_ = nullptr;
    QPointer<QWidget> columns_;
    QPointer<VeilAccessMap> map_;
    std::optional<bool> wide_;
    AppState& state_;
};

}  // namespace quarnel
