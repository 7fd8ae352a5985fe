#pragma once

#include "ui/map/map_painter.h"

#include <QPixmap>
#include <QWidget>

namespace quarnel {

class CanvasTouchDetector;

// The outline view: the nominal canvas ("w" by "h") scaled uniformly to fit the
// widget and centred. The painting is cached and redrawn only when the size changes.
class SimpleMap : public QWidget {
    Q_OBJECT
public:
    SimpleMap(const SimpleMapData& data, CountryBorder border, QColor land,
              RegionTapAction onRegionTap, QWidget* parent = nullptr);

    // Where the nominal canvas lies inside the widget.
    QRectF canvasRect() const;
    // How many times this view painted the outline.
    int outlinePaintCount() const { return outlinePaints_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SimpleMapData& data_;
    SimpleMapPainter painter_;
    CanvasTouchDetector* detector_;
    QPixmap cache_;
    int outlinePaints_ = 0;
};

}  // namespace quarnel
