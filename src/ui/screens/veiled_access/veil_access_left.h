#pragma once

#include "records/user_route_status.h"
#include "ui/screens/veiled_access/focus_parking.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;


namespace quarnel {

class AppState;

class LoadPlace;
class QNButton;
class QNElidedLabel;
class QNStatusIndicator;
class VeilAccessAdvancedCustomization;
class WidgetViewContext;

// The control panel of the privacy access screen: the load error, a spinner
// until the node data is loaded, else the controls in one scrolling column.
//
// Each of these three is built once when it is due (a LoadPlace); while it stays, its texts,
// states and visibility follow the state in place, so focus, the scroll
// position and a press in progress survive route events.
class VeilAccessLeft : public QWidget {
    Q_OBJECT
public:
    // `context` is the page's view context, kept alive by in-flight operations.
    explicit VeilAccessLeft(AppState& state, std::shared_ptr<WidgetViewContext> context, QWidget* parent = nullptr);

    // The page's load error; while set, the panel shows it (with Retry)
    // instead of anything else.
    void setError(const QString& error);
    void clearError();

    // Builds the current view again, keeping focus and scroll.
    void rebuild();
    // The spinner, the load error with Retry, or the controls.
    LoadPlace* loadPlace() const { return place_; }

    // The scrolling column, when the controls are shown.
    QScrollArea* scrollArea() const { return scroll_; }

    static QString contactText();
    static QString unknownErrorText();

Q_SIGNALS:
    // New widgets replaced the old ones (they come last in the tab chain).
    void rebuilt();
    // Retry was pressed under the load error.
    void retryRequested();

private:
    // Follows the state and the language: a new shape, or the controls in
    // another language, are built anew.
    void refresh();
    void clearControls();
    QWidget* buildControls(QWidget* parent);
    void refreshControls();
    void showCustomization(bool shown);
    void selectTargetCountry();

    std::shared_ptr<WidgetViewContext> context_;
    std::optional<QString> error_;
    LoadPlace* place_ = nullptr;
    // The language the shown widgets were built in.
    QString builtLanguage_;
    QPointer<QScrollArea> scroll_;
    FocusParking parking_{nullptr};

    // The controls, while shown.
    QNStatusIndicator* indicator_ = nullptr;
    QLabel* statusText_ = nullptr;
    QWidget* addressBlock_ = nullptr;
    QNElidedLabel* addressFirst_ = nullptr;
    QNElidedLabel* addressSecond_ = nullptr;
    QNElidedLabel* addressCountry_ = nullptr;
    QNButton* targetCountry_ = nullptr;
    QNButton* connectButton_ = nullptr;
    QNButton* customize_ = nullptr;
    VeilAccessAdvancedCustomization* customization_ = nullptr;
    QString displayedCountry_;
    // The route status last shown, to tell a screen reader when it changes.
    std::optional<UserRouteStatus> shownStatus_;
    AppState& state_;
};

}  // namespace quarnel
