#pragma once

#include <QMatrix4x4>
#include <QObject>

namespace quarnel {

// The pan-and-zoom transform of the map, from map-view coordinates to the screen.
class MapTransformController : public QObject {
    Q_OBJECT
public:
    explicit MapTransformController(QObject* parent = nullptr) : QObject(parent) {}

    const QMatrix4x4& value() const { return value_; }
    void setValue(const QMatrix4x4& value) {
        if (value == value_) return;
        value_ = value;
        emit changed();
    }

signals:
    void changed();

private:
    QMatrix4x4 value_;
};

}  // namespace quarnel
