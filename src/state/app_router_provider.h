#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>

namespace quarnel {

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
    static AppRouterProvider& instance();

    AppRoute route = AppRoute::loading;

    // Throws NavigateError unless `forced`.
    void navigateTo(AppRoute target, bool forced = false);
    void reset();

Q_SIGNALS:
    void changed();

private:
    AppRouterProvider() = default;
};

}  // namespace quarnel
