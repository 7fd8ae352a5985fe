/*
 * Takes its fixed size from the drawing's proportions at construction, then paints a pixmap that
 * is rendered when first needed and kept until the pixel ratio or the dark name changes, or the
 * scheme does while a dark name is set.
 */
#include "ui/components/asset_image.h"

#include "ui/components/assets.h"
#include "ui/components/qn_theme.h"
#include "ui/components/quiet_accessible_text.h"

#include <QPainter>

namespace quarnel {

AssetImage::AssetImage(QString name, qreal height, int fallbackWidth, const QString& accessibleName,
                       QWidget* parent)
    : QWidget(parent), name_(std::move(name)) {
    const QSizeF size = assetSize(name_);
    // A 200 by 50 drawing at height 30 becomes 200 * 30 / 50 = 120 wide; int() drops any fraction.
    const int width = size.isEmpty() ? fallbackWidth : int(size.width() * height / size.height());
    setFixedSize(width, int(height));
    setAccessibleNameQuietly(this, accessibleName);
}

void AssetImage::setDarkName(QString name) {
    if (darkName_.isEmpty() && !name.isEmpty())
        connect(&QNTheme::instance(), &QNTheme::changed, this, [this] {
            picture_ = QPixmap();
            update();
        });
    darkName_ = std::move(name);
    picture_ = QPixmap();
    update();
}

QString AssetImage::shownName() const {
    return QNTheme::instance().isDark() && !darkName_.isEmpty() ? darkName_ : name_;
}

QPixmap AssetImage::picture() {
    const qreal ratio = devicePixelRatioF();
    // On a screen with another pixel ratio the kept pixmap has the wrong resolution, so it is
    // rendered again.
    if (picture_.isNull() || picture_.devicePixelRatio() != ratio)
        picture_ = assetPixmap(shownName(), size(), QColor(), ratio);
    return picture_;
}

void AssetImage::paintEvent(QPaintEvent*) {
    const QPixmap drawn = picture();
    if (drawn.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn);
}

}  // namespace quarnel
