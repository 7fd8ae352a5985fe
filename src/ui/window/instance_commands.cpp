/*
 * Turns a command from another start into an action on the running application and a reply made of
 * a success flag and a text. The handler starts one coroutine per command. Quit goes straight to
 * the close; the other commands must first pass the closing and refusal checks, then either raise
 * the window or run the connection operation and translate its outcome.
 */
#include "ui/window/instance_commands.h"

#include "state/app_state.h"
#include "state/quarnel_application.h"
#include "state/veiled_access_provider.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/window/main_app.h"
#include "ui/window/quarnel_tray.h"

#include <QPointer>

#include <optional>

namespace quarnel {

namespace {

// The QPointer is taken by value, so the coroutine frame holds its own copy, which turns null if
// the window is destroyed.
QCoro::Task<InstanceReply> run(AppState& state, QPointer<MyApp> window, InstanceCommand command) {
    if (command == InstanceCommand::quit) {
        // Answered once the routes are stopped (or the close gave up on them).
        if (window) window->desktop()->quit();
        // Awaited even when the window is gone, so quit still has an outcome to report.
        const CloseOutcome outcome = co_await state.application().close();
        co_return quitReply(outcome);
    }
    if (!window || window->desktop()->isClosing()) co_return InstanceReply{false, QStringLiteral("the application is closing")};
    if (const auto refusal = instanceCommandRefusal(command, QuarnelTray::currentFacts(state)))
        co_return InstanceReply{false, *refusal};

    switch (command) {
    case InstanceCommand::show:
        window->bringToFront();
        co_return InstanceReply{true, QStringLiteral("window shown")};
    case InstanceCommand::quit:
    case InstanceCommand::connect:
    case InstanceCommand::disconnect: break;
    }

    // The window shows the operation's alert as for the button.
    WidgetViewContext context(window);
    // The call takes no direction: connect and disconnect differ only in the refusal check above
    // and the success text below.
    const RouteOutcome outcome = co_await state.access().connectOrDisconnect();
    context.show(outcome);
    if (outcome.kind == RouteOutcome::Kind::closing) co_return InstanceReply{false, QStringLiteral("the application is closing")};
    if (outcome.kind == RouteOutcome::Kind::failed) co_return InstanceReply{false, outcome.message};
    if (const std::optional<QString> alert = routeAlertText(outcome)) co_return InstanceReply{false, *alert};
    co_return InstanceReply{true, command == InstanceCommand::connect ? QStringLiteral("connecting")
                                                                      : QStringLiteral("disconnecting")};
}

}  // namespace

SingleInstance::Handler instanceCommandHandler(AppState& state, MyApp* window) {
    return [&state, window = QPointer<MyApp>(window)](InstanceCommand command) { return run(state, window, command); };
}

}  // namespace quarnel
