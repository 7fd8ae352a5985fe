/*
 * Run-length codes RGB888 pixels row by row and restores them. Packing ends each run at its row's
 * edge, and unpacking relies on that: runs that cross a row, stop short or leave bytes over give a
 * null image.
 */
#include "ui/map/pixel_runs.h"

#include <algorithm>
#include <cstring>

namespace quarnel {

namespace {

constexpr int kRunBytes = 5;
constexpr int kLongestRun = 0xFFFF;  // what 16 bits hold; a longer one is split

}  // namespace

QByteArray packRuns(const QImage& image) {
    Q_ASSERT(image.format() == QImage::Format_RGB888);
    QByteArray runs;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        // Only `width` pixels are read, so the padding that aligns scan lines stays out of the
        // runs.
        const uchar* row = image.constScanLine(y);
        int x = 0;
        while (x < width) {
            const uchar* pixel = row + x * 3;
            int end = x + 1;
            while (end < width && end - x < kLongestRun && std::memcmp(row + end * 3, pixel, 3) == 0) ++end;
            const int length = end - x;
            // Low length byte first, as unpackRuns() reads it: 300 pixels give 0x2C, 0x01.
            const char run[kRunBytes] = {char(length & 0xFF), char(length >> 8), char(pixel[0]), char(pixel[1]),
                                         char(pixel[2])};
            runs.append(run, kRunBytes);
            x = end;
        }
    }
    runs.squeeze();
    return runs;
}

QImage unpackRuns(const QByteArray& runs, QSize size) {
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull()) return {};
    const auto* in = reinterpret_cast<const uchar*>(runs.constData());
    const uchar* const end = in + runs.size();
    for (int y = 0; y < size.height(); ++y) {
        uchar* out = image.scanLine(y);
        int x = 0;
        while (x < size.width()) {
            if (end - in < kRunBytes) return {};
            const int length = in[0] | (in[1] << 8);
            // A zero length would never advance `x`; one too long would write past the row.
            if (length == 0 || length > size.width() - x) return {};
            uchar* at = out + x * 3;
            std::memcpy(at, in + 2, 3);
            // Doubling copies: a run of n pixels in about log2(n) steps.
            for (int done = 1; done < length;) {
                // Ten pixels take copies of 1, 2, 4 and 2; `step` never exceeds `done`, so
                // memcpy's ranges don't overlap.
                const int step = std::min(done, length - done);
                std::memcpy(at + done * 3, at, size_t(step) * 3);
                done += step;
            }
            x += length;
            in += kRunBytes;
        }
    }
    return in == end ? image : QImage();
}

}  // namespace quarnel
