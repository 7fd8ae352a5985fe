#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace quarnel {

// One image asset drawn at a fixed height, its width following the image's
// proportions (or `fallbackWidth` when the asset has no size). The drawing is
// rendered once per pixel ratio and kept.
class AssetImage : public QWidget {
public:
    AssetImage(QString name, qreal height, int fallbackWidth, const QString& accessibleName,
               QWidget* parent = nullptr);

    // The asset drawn instead in the dark scheme (a logo's white-on-dark form).
    void setDarkName(QString name);

    // The drawing as shown, at the widget's pixel ratio.
    QPixmap picture();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString shownName() const;

    QString name_;
    QString darkName_;
    QPixmap picture_;
};

}  // namespace quarnel
