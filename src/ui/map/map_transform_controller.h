#pragma once

#include <QObject>
#include <QTransform>

namespace quarnel {

// The pan-and-zoom transform of the map, from map-view coordinates to the screen.
// Kept in double precision (Qt's 4-by-4 matrix is single precision, which drifts
// by fractions of a pixel at the scales and offsets used here).
class MapTransformController : public QObject {
    Q_OBJECT
public:
    explicit MapTransformController(QObject* parent = nullptr) : QObject(parent) {}

    const QTransform& value() const { return value_; }
    void setValue(const QTransform& value) {
        if (value == value_) return;
        value_ = value;
        emit changed();
    }

signals:
    void changed();

private:
    QTransform value_;
};

}  // namespace quarnel
