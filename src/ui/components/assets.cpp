/*
 * Resolves asset names to SVG resources and draws them as pixmaps, as icons or straight onto a
 * painter. The functions that take a name go through assetResourcePath() first and give up with an
 * empty result, or false, when it finds nothing. Behind them is one cache of parsed renderers
 * keyed by path, shared by measuring and drawing alike. Pixmaps and icons are made by render(),
 * which keeps the proportions, while paintAsset() fills its target whatever its shape.
 */
#include "ui/components/assets.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace quarnel {

QString assetResourcePath(const QString& name) {
    QString path = name;
    if (path.startsWith(QLatin1String(":/"))) path.remove(0, 2);
    const QFileInfo info(path);
    // "assets/icons/icon_bulb.png" becomes ":/assets/icons/icon_bulb.svg". For a name without a
    // folder QFileInfo gives the path ".", which must not end up in the resource path.
    const QString svg = QStringLiteral(":/") + (info.path() == QLatin1String(".") ? QString() : info.path() + u'/') +
                        info.completeBaseName() + QStringLiteral(".svg");
    return QFileInfo::exists(svg) ? svg : QString();
}

namespace {

// Each drawing is parsed once and kept: parsing costs more than drawing, and
// the landing background is drawn again beneath every repaint of the form.
// UI thread only, like QSvgRenderer itself.
QHash<QString, QSvgRenderer*>& drawings() {
    static QHash<QString, QSvgRenderer*> parsed;  // a few small trees
    return parsed;
}

QSvgRenderer& parsed(const QString& path) {
    auto& cache = drawings();
    // An empty cache marks the first use, so the clean-up is registered once before anything is
    // stored, not once per drawing.
    if (cache.isEmpty()) {
        // Freed with the application, while the fonts they refer to still exist.
        qAddPostRoutine([] {
            qDeleteAll(drawings());
            drawings().clear();
        });
    }
    auto it = cache.constFind(path);
    // A drawing that fails to parse is kept too, so callers check isValid() before rendering. The
    // hash holds pointers, so a returned reference stays good when later insertions make the hash
    // grow.
    if (it == cache.constEnd()) it = cache.insert(path, new QSvgRenderer(path));
    return **it;
}

}  // namespace

QSizeF assetSize(const QString& name) {
    const QString path = assetResourcePath(name);
    if (path.isEmpty()) return {};
    return parsed(path).viewBoxF().size();
}

namespace {

// A 200 by 100 drawing in a 24 by 24 box gives 24 by 12. Each side is at least 1, so a very thin
// drawing does not round away to nothing; without a natural size the box itself is used.
QSize fitted(const QSizeF& natural, const QSize& box) {
    if (natural.isEmpty() || box.isEmpty()) return box;
    QSizeF s = natural.scaled(QSizeF(box), Qt::KeepAspectRatio);
    return {std::max(1, int(std::lround(s.width()))), std::max(1, int(std::lround(s.height())))};
}

QPixmap render(const QString& path, const QSize& size, const QColor& tint, qreal dpr) {
    QSvgRenderer& renderer = parsed(path);
    if (!renderer.isValid()) return {};
    const QSize logical = fitted(renderer.viewBoxF().size(), size);
    // Rounded up so that a fractional ratio cuts off no part of a pixel: 15 logical pixels at 1.5
    // are 22.5, hence 23.
    QPixmap pixmap(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))));
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        if (tint.isValid()) {
            // SourceIn keeps the drawing's coverage and takes the colour from the tint, so
            // transparent areas stay transparent and smooth edges stay smooth.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pixmap.rect(), tint);
        }
    }
    // Set only after painting: with the ratio in place the painter would count in logical pixels,
    // and the target above, given in device pixels, would run past the edges.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

// Renders the drawing afresh for every requested size and mode.
class AssetIconEngine : public QIconEngine {
public:
    AssetIconEngine(QString path, QColor tint) : m_path(std::move(path)), m_tint(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Asks for device pixels but draws into the logical rectangle: a 16 pixel icon on a screen
        // of ratio 2 is drawn from 32 pixels.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatioF(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QColor tint = m_tint;
        if (mode == QIcon::Disabled) {
            // A drawing without a tint turns one flat grey when disabled, because a valid tint
            // recolours all of it; a tinted one keeps its colour and only fades.
            tint = tint.isValid() ? tint : QColor(0x82, 0x8A, 0xA5);
            tint.setAlphaF(tint.alphaF() * 0.6);
        }
        return render(m_path, size, tint, 1.0);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return fitted(parsed(m_path).viewBoxF().size(), size);
    }
    QIconEngine* clone() const override { return new AssetIconEngine(m_path, m_tint); }
    QString key() const override { return QStringLiteral("quarnel-asset"); }
    bool isNull() override { return m_path.isEmpty(); }

private:
    QString m_path;
    QColor m_tint;
};

}  // namespace

QPixmap assetPixmap(const QString& name, const QSize& size, const QColor& tint, qreal devicePixelRatio) {
    const QString path = assetResourcePath(name);
    if (path.isEmpty()) return {};
    return render(path, size, tint, devicePixelRatio);
}

QIcon assetIcon(const QString& name, const QColor& tint) {
    const QString path = assetResourcePath(name);
    if (path.isEmpty()) return {};
    return QIcon(new AssetIconEngine(path, tint));
}

bool paintAsset(QPainter& painter, const QString& name, const QRectF& target) {
    const QString path = assetResourcePath(name);
    if (path.isEmpty()) return false;
    QSvgRenderer& renderer = parsed(path);
    if (!renderer.isValid()) return false;
    renderer.render(&painter, target);
    return true;
}

QRectF coverRect(const QSizeF& imageSize, const QRectF& area, Qt::Alignment alignment) {
    if (imageSize.isEmpty()) return area;
    // A 100 by 50 image over a 200 by 200 area grows to 400 by 200. Centred, it starts 100 left of
    // the area and loses 100 on both sides; with AlignLeft it starts at the area's left edge and
    // loses 200 on the right.
    const QSizeF s = imageSize.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    qreal x = area.left() + (area.width() - s.width()) / 2;
    qreal y = area.top() + (area.height() - s.height()) / 2;
    if (alignment & Qt::AlignLeft) x = area.left();
    else if (alignment & Qt::AlignRight) x = area.left() + area.width() - s.width();
    if (alignment & Qt::AlignTop) y = area.top();
    else if (alignment & Qt::AlignBottom) y = area.top() + area.height() - s.height();
    return {QPointF(x, y), s};
}

}  // namespace quarnel
