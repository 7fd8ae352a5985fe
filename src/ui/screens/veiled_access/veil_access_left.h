#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace quarnel {

class WidgetViewContext;

// The control panel of the privacy access screen, built from the provider's
// state as it is now: the load error, a spinner until the node data is
// loaded, else the controls in one scrolling column.
class VeilAccessLeft : public QWidget {
    Q_OBJECT
public:
    // `context` is the page's view context, kept alive by in-flight operations.
    VeilAccessLeft(const std::optional<QString>& error, std::shared_ptr<WidgetViewContext> context,
                   QWidget* parent = nullptr);

    // The scrolling column, when the controls are shown.
    QScrollArea* scrollArea() const { return scroll_; }

    static QString contactText();
    static QString unknownErrorText();

private:
    QWidget* buildControls();
    void selectTargetCountry(const QString& displayedCountry);

    std::shared_ptr<WidgetViewContext> context_;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace quarnel
