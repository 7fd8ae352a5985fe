#pragma once
// What the Veiled Access tests share: the simulator's user, and pictures of
// what they checked for a look by eye.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quarnel::test {

inline const QString kAlice = QStringLiteral("alice@quarnel.example");

// Saves `widget` as veiled_access_<name>.png in $QUARNEL_TEST_OUTPUT, when that is set.
inline void saveShot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("QUARNEL_TEST_OUTPUT");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QCoreApplication::sendPostedEvents();  // pending layouts
    QVERIFY(widget->grab().save(dir + QStringLiteral("/veiled_access_") + name + QStringLiteral(".png")));
}

}  // namespace quarnel::test
