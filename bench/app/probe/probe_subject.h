#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quarnel::bench {

// What the probe runner drives: the client's window or the empty one.
class ProbeSubject {
public:
    virtual ~ProbeSubject() = default;

    virtual QWidget* window() const = 0;
    // Whether `widget` is the named screen ("signin", "privacy", "map").
    virtual bool isScreen(const QWidget* widget, const QString& screen) const = 0;
    // Where wheel and drag events go.
    virtual QWidget* mapWidget() const = 0;
    // Has the service's log read; `done` runs once it has arrived.
    virtual void readServiceLog(std::function<void()> done) = 0;
    virtual void closeDialogs() = 0;
    virtual void setGerman(bool german) = 0;
};

}  // namespace quarnel::bench
