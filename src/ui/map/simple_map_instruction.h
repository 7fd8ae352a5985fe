#pragma once

#include <QString>
#include <QStringList>

namespace quarnel {

// One region of the outline: its name, its identifier (lower-case ISO 3166-1
// alpha-2 code) and its drawing instructions ("m x,y", "l x,y", "c").
struct SimpleMapInstruction {
    QString name;
    QString id;
    QStringList instructions;
};

}  // namespace quarnel
