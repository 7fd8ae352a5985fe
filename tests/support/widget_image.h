#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

namespace quarnel::test {

// What `w` paints, on transparency, as straight (not premultiplied) ARGB.
inline QImage grabWidget(QWidget& w,
                         QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), flags);
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace quarnel::test
