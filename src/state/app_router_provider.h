#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quarnel {

class AppState;

enum class AppRoute { loading, signin, veiledAccess, veiledServices };

// A refused navigation; `message` is meant for the user.
class NavigateError : public std::runtime_error {
public:
    explicit NavigateError(const QString& message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// The current screen. Refuses to leave a screen whose route is still live.
class AppRouterProvider : public QObject {
    Q_OBJECT
public:
    explicit AppRouterProvider(AppState& state);

    AppRoute route = AppRoute::loading;

    // Throws NavigateError unless `forced`.
    void navigateTo(AppRoute target, bool forced = false);
    // Back to loading, without notifying. A screen remembered for a service
    // restart stays: the reboot that follows the restart is where it is used.
    void reset();

    // Remembers the signed-in screen shown now, to come back to after the
    // restart; nothing is remembered on the other screens.
    void rememberRouteForRestart();
    // The remembered screen, once; none when nothing was remembered.
    std::optional<AppRoute> takeReturnRoute();
    void forgetReturnRoute() { returnRoute_.reset(); }

Q_SIGNALS:
    void changed();

private:
    AppState& state_;

    std::optional<AppRoute> returnRoute_;
};

}  // namespace quarnel
