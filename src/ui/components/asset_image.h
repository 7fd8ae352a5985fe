#pragma once

#include <QString>
#include <QWidget>

namespace quarnel {

// One image asset drawn at a fixed height, its width following the image's
// proportions (or `fallbackWidth` when the asset has no size).
class AssetImage : public QWidget {
public:
    AssetImage(QString name, qreal height, int fallbackWidth, const QString& accessibleName,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
};

}  // namespace quarnel
