#include "runtime/line_splitter.h"

namespace quarnel {

void LineSplitter::feed(QStringView chunk, const std::function<void(const QString&)>& onLine) {
    const qsizetype n = chunk.size();
    if (n == 0) return;
    qsizetype start = 0;
    if (afterCR_) {
        afterCR_ = false;
        if (chunk[0] == u'\n') start = 1;
    }
    const char16_t* p = chunk.utf16();
    for (qsizetype i = start; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\r' && c != u'\n') continue;
        QString line;
        if (pending_.isEmpty()) {
            line = chunk.sliced(start, i - start).toString();
        } else {
            pending_.append(chunk.sliced(start, i - start));
            line = std::move(pending_);
            pending_ = QString();
        }
        if (c == u'\r') {
            if (i + 1 < n) {
                if (p[i + 1] == u'\n') ++i;
            } else {
                afterCR_ = true;
            }
        }
        start = i + 1;
        onLine(line);
    }
    if (start < n) pending_.append(chunk.sliced(start));
}

}  // namespace quarnel
