/*
 * Checks the app's fonts, its theme and its bundled drawings by loading them as the app does and
 * measuring what comes out, down to single pixels. Registered fonts and the application's font and
 * palette are shared by the whole process and are not put back between tests. Tests whose result
 * depends on Manrope therefore load it themselves, by loadAppFonts() or applyAppTheme(), instead
 * of counting on an earlier one. The picture tests draw through assetPixmap() and compare sizes,
 * coverage, lightness or colour with what the source or the box calls for.
 */
#include "support/test_main.h"
#include "ui/components/app_theme.h"
#include "ui/components/assets.h"
#include "ui/components/qn_button.h"
#include "ui/components/qn_colors.h"
#include "ui/components/qn_text_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace quarnel;

namespace {

// Share of pixels that are drawn at all, and the mean lightness of those.
std::pair<double, double> coverage(const QPixmap& pixmap) {
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    long drawn = 0;
    double light = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Pixels at half opacity or less, such as soft edges, count as not drawn and do not
            // sway the mean lightness.
            if (c.alpha() > 128) {
                ++drawn;
                light += c.lightnessF();
            }
        }
    const double total = double(img.width()) * img.height();
    // The share is taken of the whole pixmap: 2304 drawn pixels of 96x96 give 2304 / 9216 = 0.25.
    // With nothing drawn the lightness is 0, which avoids a division by zero.
    return {drawn / total, drawn ? light / drawn : 0.0};
}

}  // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Has to stay the first test: Qt Test runs the slots in the order of declaration, and with the
    // variable set this one expects that no Manrope has been registered yet.
    void fontIsManrope() {
        // In the run without an installed Manrope, every face below is our own.
        if (qEnvironmentVariableIsSet("QUARNEL_TEST_NO_INSTALLED_MANROPE"))
            QVERIFY(QFontDatabase::styles(QStringLiteral("Manrope")).isEmpty());
        QVERIFY(loadAppFonts());
        QVERIFY(loadAppFonts());  // a second call is harmless
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Manrope")));
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Manrope"));
        for (const char* style : {"Regular", "Medium", "SemiBold", "Bold"})
            QVERIFY2(styles.contains(QLatin1String(style)), style);

        // What the kit asks for resolves to the family itself, not a fallback.
        for (QFont::Weight w : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            // QFontInfo tells which font was really matched, whereas QFont would only repeat the
            // request and hide a fallback.
            const QFontInfo info(kitFont(18, w));
            QCOMPARE(info.family(), QStringLiteral("Manrope"));
            QCOMPARE(info.weight(), int(w));
        }
    }

    void themeMakesManropeAndInkTheDefault() {
        QVERIFY(applyAppTheme(*qApp));
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Manrope"));
        QCOMPARE(QApplication::palette().color(QPalette::WindowText), colors::ink);
        QCOMPARE(QApplication::palette().color(QPalette::Text), colors::ink);
        // Built after the theme is applied, so its text style is resolved with the fonts already
        // loaded.
        QNButton button(QStringLiteral("Login"));
        QCOMPARE(QFontInfo(button.effectiveTextStyle().font()).family(), QStringLiteral("Manrope"));
    }

    void namedAssetsExist_data() {
        QTest::addColumn<QString>("name");
        for (const char* n : {"assets/quarnel_logo.png", "assets/quarnel_logo_white_on_dark.png",
                              "assets/quarnel_background.jpg", "assets/icons/icon_bulb.png",
                              "assets/icons/icon_ghost.png", "assets/icons/icon_my_account.png"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void namedAssetsExist() {
        QFETCH(QString, name);
        QVERIFY(!assetResourcePath(name).isEmpty());
        const QSizeF natural = assetSize(name);
        QVERIFY(!natural.isEmpty());

        // Fitted into a square box, keeping the drawing's proportions.
        const QPixmap pixmap = assetPixmap(name, QSize(96, 96));
        QVERIFY(!pixmap.isNull());
        const QSizeF expected = natural.scaled(QSizeF(96, 96), Qt::KeepAspectRatio);
        // The pixmap has whole pixels but the fitted size may not: a 212x56 drawing fits as
        // 96x25.36, so a height of 25 or 26 passes.
        QVERIFY(std::abs(pixmap.width() - expected.width()) <= 1);
        QVERIFY(std::abs(pixmap.height() - expected.height()) <= 1);
        QVERIFY2(coverage(pixmap).first > 0.05, "the drawing is (nearly) empty");

        const QIcon icon = assetIcon(name);
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
    }

    // A wrong name yields empty or null results that a caller can test for, not a substitute
    // picture.
    void unknownAssetIsNull() {
        QVERIFY(assetResourcePath(QStringLiteral("assets/none.png")).isEmpty());
        QVERIFY(assetPixmap(QStringLiteral("assets/none.png"), QSize(10, 10)).isNull());
        QVERIFY(assetIcon(QStringLiteral("assets/none.png")).isNull());
    }

    void logoForDarkBackgroundsIsLighter() {
        QVERIFY(loadAppFonts());
        const auto normal = coverage(assetPixmap(QStringLiteral("assets/quarnel_logo.png"), QSize(212, 56)));
        const auto dark = coverage(assetPixmap(QStringLiteral("assets/quarnel_logo_white_on_dark.png"), QSize(212, 56)));
        // Lightness runs from 0 to 1 and covers drawn pixels only, so the clear background has no
        // part in it. If the normal logo averages 0.35, the other has to exceed 0.55.
        QVERIFY2(dark.second > normal.second + 0.2, qPrintable(QStringLiteral("%1 vs %2").arg(dark.second).arg(normal.second)));
    }

    // The logos' word is drawn from outlines (tools/outline_logo), which must
    // still match the text of their sources as Manrope Bold draws it.
    void logoOutlinesMatchTheirText_data() {
        QTest::addColumn<QString>("logo");
        QTest::newRow("on light") << QStringLiteral("quarnel_logo");
        QTest::newRow("on dark") << QStringLiteral("quarnel_logo_white_on_dark");
    }
    void logoOutlinesMatchTheirText() {
        QFETCH(QString, logo);
        // The source file holds real text, drawn with whatever fonts are registered; without
        // Manrope a fallback face would be compared with the outlines.
        QVERIFY(loadAppFonts());
        QSvgRenderer source(QStringLiteral(QUARNEL_LOGO_SOURCES "/%1.svg").arg(logo));
        QVERIFY(source.isValid());
        // The second size is twice the first, so the outlines are also compared where finer detail
        // shows.
        for (const QSize size : {QSize(212, 56), QSize(424, 112)}) {
            QImage text(size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and the drawing does not have to cover them
            // all.
            text.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image's pixels are read.
                QPainter painter(&text);
                painter.setRenderHint(QPainter::Antialiasing);
                source.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            }
            const QImage outlined = assetPixmap(QStringLiteral("assets/%1.png").arg(logo), size)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Also guards the loops below, which read both images by the same width and height: a
            // smaller pixmap would be read past its end.
            QCOMPARE(outlined.size(), size);
            int largest = 0;
            for (int y = 0; y < size.height(); ++y) {
                // Premultiplied: a nearly clear pixel's colour does not count.
                const auto* lineA = reinterpret_cast<const QRgb*>(text.constScanLine(y));
                const auto* lineB = reinterpret_cast<const QRgb*>(outlined.constScanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = lineA[x], b = lineB[x];
                    // The worst of the four channels counts for a pixel. Red 20 against 50 and
                    // blue 20 against 25, the rest equal, gives 30, which stays under the limit of
                    // 64.
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    largest = std::max(largest, d);
                }
            }
            // Antialiasing alone moves an edge pixel by 30 at most here; another
            // word or face moves some by over 100.
            QVERIFY2(largest < 64, qPrintable(QStringLiteral("%1 at %2 px high").arg(largest).arg(size.height())));
        }
    }

    void tintRecoloursEveryDrawnPixel() {
        const QImage img = assetPixmap(QStringLiteral("assets/icons/icon_ghost.png"), QSize(48, 48), colors::accent)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Only opaque pixels are compared, because colours stored premultiplied lose
                // precision as alpha falls and would not match the tint exactly.
                if (c.alpha() == 255) {
                    ++drawn;
                    QCOMPARE(c.rgb(), colors::accent.rgb());
                }
            }
        // Without this the test would also pass on an empty picture, where no pixel is ever
        // compared.
        QVERIFY(drawn > 50);
    }

    void pixmapFollowsDevicePixelRatio() {
        // The size asked for is in logical units: 24 at a ratio of 2.0 makes 48 real pixels, and
        // the pixmap still reports 24 as its device-independent size.
        const QPixmap p = assetPixmap(QStringLiteral("assets/icons/icon_bulb.png"), QSize(24, 24), QColor(), 2.0);
        QCOMPARE(p.size(), QSize(48, 48));
        QCOMPARE(p.deviceIndependentSize(), QSizeF(24, 24));
    }

    // The larger of the two ratios sets the scale, so no part of the window stays bare. In the
    // first case that is max(0.5, 1) = 1, and centring gives x = (600 - 1200) / 2 = -300. In the
    // second it is max(2, 1.25) = 2, and the bottom edge gives y = 900 - 1440 = -540.
    void coverRectAnchorsAtBottomCentre() {
        // A 1200x720 drawing covering a 600x720 window: full height, cut on both sides.
        QCOMPARE(coverRect(QSizeF(1200, 720), QRectF(0, 0, 600, 720), Qt::AlignBottom | Qt::AlignHCenter),
                 QRectF(-300, 0, 1200, 720));
        // A wide window: full width, anchored at the bottom, cut at the top.
        QCOMPARE(coverRect(QSizeF(1200, 720), QRectF(0, 0, 2400, 900), Qt::AlignBottom | Qt::AlignHCenter),
                 QRectF(0, -540, 2400, 1440));
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestAppTheme)
#include "test_app_theme.moc"
