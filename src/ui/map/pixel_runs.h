#pragma once

#include <QByteArray>
#include <QImage>

namespace quarnel {

// An outline picture as runs of equal pixels, row by row: each run is its
// length (16 bits; longer runs are split) and its three colour bytes. The
// outline is mostly sea and land with borders between, so a picture packs to
// about a tenth of its bytes.
// Lossless: unpacking gives the same pixels.

// `image` must be RGB888.
QByteArray packRuns(const QImage& image);

// A picture never painted on, or a null one when `runs` do not fill `size`.
QImage unpackRuns(const QByteArray& runs, QSize size);

}  // namespace quarnel
