#pragma once

#include <QColor>

namespace quarnel {

// The outline's stroke.
struct CountryBorder {
    QColor color{0x70, 0x80, 0x90};
    double width = 0.2;
};

}  // namespace quarnel
