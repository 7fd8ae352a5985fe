#include "ui/window/instance_commands.h"

#include "state/veiled_access_provider.h"
#include "ui/dialogs/widget_view_context.h"
#include "ui/window/main_app.h"
#include "ui/window/quarnel_tray.h"

#include <QPointer>
#include <QTimer>

#include <exception>

namespace quarnel {

namespace {

// Shows the operation's alerts in the window as usual and keeps the last one
// for the reply.
class RecordingViewContext : public WidgetViewContext {
public:
    using WidgetViewContext::WidgetViewContext;

    void showAlert(const QString& message) override {
        WidgetViewContext::showAlert(message);
        lastAlert = message;
    }

    QString lastAlert;
};

QCoro::Task<InstanceReply> run(QPointer<MyApp> window, InstanceCommand command) {
    if (!window || window->desktop()->isClosing()) co_return InstanceReply{false, QStringLiteral("the application is closing")};
    if (const auto refusal = instanceCommandRefusal(command, QuarnelTray::currentFacts()))
        co_return InstanceReply{false, *refusal};

    switch (command) {
    case InstanceCommand::show:
        window->bringToFront();
        co_return InstanceReply{true, QStringLiteral("window shown")};
    case InstanceCommand::quit:
        // After the reply has gone out.
        QTimer::singleShot(0, window, [window] {
            if (window) window->desktop()->quit();
        });
        co_return InstanceReply{true, QStringLiteral("quitting")};
    case InstanceCommand::connect:
    case InstanceCommand::disconnect: break;
    }

    RecordingViewContext context(window);
    try {
        co_await VeiledAccessProvider::instance().connectOrDisconnect(&context);
    } catch (const std::exception& e) {
        co_return InstanceReply{false, QString::fromUtf8(e.what())};
    }
    if (!context.lastAlert.isEmpty()) co_return InstanceReply{false, context.lastAlert};
    co_return InstanceReply{true, command == InstanceCommand::connect ? QStringLiteral("connecting")
                                                                      : QStringLiteral("disconnecting")};
}

}  // namespace

SingleInstance::Handler instanceCommandHandler(MyApp* window) {
    return [window = QPointer<MyApp>(window)](InstanceCommand command) { return run(window, command); };
}

}  // namespace quarnel
