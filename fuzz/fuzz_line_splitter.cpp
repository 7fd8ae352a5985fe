// Feeding text in any chunks gives the same lines as feeding it at once.
#include "runtime/line_splitter.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

using quarnel::LineSplitter;

namespace {
QStringList feedAll(const std::vector<QString>& chunks, QString* pending) {
    LineSplitter s;
    QStringList lines;
    for (const QString& c : chunks) s.feed(c, [&](const QString& l) { lines << l; });
    *pending = s.pending();
    return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: how many cut points follow; then the cut points; the rest is text.
    const size_t cuts = std::min<size_t>(data[0] % 8, size - 1);
    std::vector<size_t> at(data + 1, data + 1 + cuts);
    const uint8_t* text = data + 1 + cuts;
    const size_t n = size - 1 - cuts;
    // Map bytes onto a small alphabet rich in line ends.
    static const char16_t alphabet[] = {u'\r', u'\n', u'a', u'\u00e9', 0xD83D, 0xDE00, u'\r', u'\n'};
    QString whole;
    for (size_t i = 0; i < n; ++i) whole.append(QChar(alphabet[text[i] % 8]));

    std::vector<QString> chunks;
    size_t from = 0;
    for (size_t c : at) {
        const size_t to = std::min<size_t>(from + c, size_t(whole.size()));
        chunks.push_back(whole.mid(qsizetype(from), qsizetype(to - from)));
        from = to;
    }
    chunks.push_back(whole.mid(qsizetype(from)));

    QString p1, p2;
    const QStringList once = feedAll({whole}, &p1);
    const QStringList split = feedAll(chunks, &p2);
    if (once != split || p1 != p2) std::abort();
    // No line ever holds a line end.
    for (const QString& l : once)
        if (l.contains(u'\r') || l.contains(u'\n')) std::abort();
    return 0;
}
