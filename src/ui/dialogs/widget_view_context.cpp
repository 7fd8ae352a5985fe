/*
 * Turns the outcome of a route request into the text a user should see, if there is one, and shows
 * it in the alert bar through the overridable showAlert.
 */
#include "ui/dialogs/widget_view_context.h"

#include "i18n/locale_settings.h"
#include "ui/dialogs/dialogs.h"

namespace quarnel {

std::optional<QString> routeAlertText(const RouteOutcome& outcome) {
    switch (outcome.kind) {
    case RouteOutcome::Kind::duplicatedNodes: return t().error.error_you_have_duplicated_nodes;
    case RouteOutcome::Kind::refused: return t().error.error_message(outcome.message);
    case RouteOutcome::Kind::unknownError: return t().error.unknown_error_please_try_again;
    case RouteOutcome::Kind::sent:
    case RouteOutcome::Kind::ignored:
    case RouteOutcome::Kind::closing:
    case RouteOutcome::Kind::failed: break;
    }
    return std::nullopt;
}

void WidgetViewContext::showAlert(const QString& message) {
    // The widget is held by a QPointer, so an alert arriving after its destruction is dropped.
    if (widget_) quarnel::showAlert(widget_, message);
}

void WidgetViewContext::show(const RouteOutcome& outcome) {
    if (const std::optional<QString> text = routeAlertText(outcome)) showAlert(*text);
}

}  // namespace quarnel
