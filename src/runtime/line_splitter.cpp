#include "runtime/line_splitter.h"

#include <algorithm>
#include <new>
#include <utility>

namespace quarnel {

LineSplitter::LineSplitter(qsizetype maxLineUnits) : maxLineUnits_(std::max<qsizetype>(maxLineUnits, 1)) {}

bool LineSplitter::take(QStringView piece) {
    const qsizetype needed = pending_.size() + piece.size();
    if (needed > maxLineUnits_) return false;
    try {
        if (needed > pending_.capacity()) {
            // Grow as QString would, but never beyond the cap.
            pending_.reserve(std::min(std::max(needed, 2 * pending_.capacity()), maxLineUnits_));
        }
        pending_.append(piece);
    } catch (const std::bad_alloc&) {
        // A line the process cannot hold is refused like one over the cap.
        outOfMemory_ = true;
        return false;
    }
    return true;
}

void LineSplitter::feed(QStringView chunk, const LineHandler& onLine, const OverlongHandler& onOverlong) {
    const qsizetype n = chunk.size();
    if (n == 0) return;
    qsizetype start = 0;
    if (afterCR_) {
        afterCR_ = false;
        if (chunk[0] == u'\n') start = 1;
    }

    // Takes [start, end) as part of the current line; on passing the cap the
    // line is dropped and skipped up to its end.
    auto takeUpTo = [&](qsizetype end) {
        if (skipping_ || end == start) return;
        if (take(chunk.sliced(start, end - start))) return;
        pending_ = QString();  // let the memory go at once
        skipping_ = true;
        const bool outOfMemory = std::exchange(outOfMemory_, false);
        if (onOverlong) onOverlong(outOfMemory);
    };

    const char16_t* p = chunk.utf16();
    for (qsizetype i = start; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\r' && c != u'\n') continue;
        QString line;
        if (!skipping_ && pending_.isEmpty() && i - start <= maxLineUnits_) {
            line = chunk.sliced(start, i - start).toString();
        } else {
            takeUpTo(i);
            line = std::move(pending_);
            pending_ = QString();
        }
        const bool deliver = !skipping_;
        skipping_ = false;  // the line end ends any skipping
        if (c == u'\r') {
            if (i + 1 < n) {
                if (p[i + 1] == u'\n') ++i;
            } else {
                afterCR_ = true;
            }
        }
        start = i + 1;
        if (deliver) onLine(line);
    }
    takeUpTo(n);
}

}  // namespace quarnel
