// Packing pictures into runs of equal pixels gives back the same pixels, and
// runs that do not fit the picture give no picture rather than a wrong one.
#include "support/test_main.h"
#include "ui/map/outline_picture.h"
#include "ui/map/pixel_runs.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace quarnel;

namespace {

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// The fixed seed gives the same bytes on every run. Each byte is 0, 60, 120 or 180, so a pixel has
// 64 possible colours and most neighbours differ, which makes short runs. The loop stops at width
// * 3 and leaves the row padding unwritten.
QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    QRandomGenerator random(3);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() * 3; ++x) image.scanLine(y)[x] = uchar(random.bounded(4) * 60);
    return image;
}

}  // namespace

class TestPixelRuns : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QImage>("image");
        QTest::newRow("one colour") << filled({640, 480}, QColor(0xAD, 0xD8, 0xE6));
        QTest::newRow("one pixel") << filled({1, 1}, Qt::red);
        QTest::newRow("one column") << noise({1, 97});
        // Rows padded to whole words: the padding is not part of the runs.
        QTest::newRow("odd width, noise") << noise({333, 41});
        // 65535 is the largest count that two bytes hold. The next row needs a second run for each
        // line's length: 70001 is 65535 + 4466.
        QTest::newRow("longest run") << filled({65535, 2}, Qt::darkGreen);
        QTest::newRow("run split in two") << filled({70001, 2}, Qt::darkGreen);
        QTest::newRow("outline of Europe") << OutlinePaths::world().render(QRectF(380, 200, 180, 120), 4).image;
        QTest::newRow("outline of the world") << OutlinePaths::world().render(QRectF(0, 0, 4096, 2642), 0.25).image;
    }
    void roundTrip() {
        QFETCH(QImage, image);
        QVERIFY(!image.isNull());
        const QByteArray runs = packRuns(image);
        QCOMPARE(unpackRuns(runs, image.size()), image);

        OutlinePicture picture{.image = image, .area = QRectF(1, 2, 3, 4), .scale = 2.0, .runs = {}, .packedSize = {}};
        picture.pack();
        // Packing drops the image but the picture still counts as present, so isNull() on the
        // picture and on its image must differ here.
        QVERIFY(picture.isPacked() && picture.image.isNull() && !picture.isNull());
        picture.unpack();
        QVERIFY(!picture.isPacked());
        QCOMPARE(picture.image, image);
    }

    void outlinePacksSmall() {
        const QImage europe = OutlinePaths::world().render(QRectF(380, 200, 180, 120), 4).image;
        QVERIFY2(packRuns(europe).size() * 4 < europe.sizeInBytes(),
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(packRuns(europe).size()).arg(europe.sizeInBytes())));
    }

    void runsThatDoNotFit_data() {
        QTest::addColumn<QByteArray>("runs");
        QTest::addColumn<QSize>("size");
        // One valid run of four pixels; the rows below change only the size or the bytes around
        // it. Against 4 by 2 it fills 4 of 8 pixels, and doubled it brings 8 pixels for 4.
        const QByteArray fourRed = packRuns(filled({4, 1}, Qt::red));
        QTest::newRow("too few") << fourRed << QSize(4, 2);
        QTest::newRow("too many") << fourRed + fourRed << QSize(4, 1);
        QTest::newRow("run past the row") << fourRed << QSize(3, 1);
        QTest::newRow("cut run") << fourRed.left(3) << QSize(4, 1);
        // The length 5 is needed because the literal starts with zero bytes. They are a zero
        // count, followed by three colour bytes. The valid run behind it would fill the picture
        // alone, so only the empty run can cause the refusal.
        QTest::newRow("empty run") << QByteArray("\0\0abc", 5) + fourRed << QSize(4, 1);
    }
    void runsThatDoNotFit() {
        QFETCH(QByteArray, runs);
        QFETCH(QSize, size);
        QVERIFY(unpackRuns(runs, size).isNull());
    }
};

QUARNEL_TEST_WIDGETS_MAIN(TestPixelRuns)
#include "test_pixel_runs.moc"
