// Feeding text in any chunks gives the same lines as feeding it at once, and
// a line over the cap is skipped whole, with the held text never above it.
#include "runtime/line_splitter.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

using quarnel::LineSplitter;

namespace {

struct Outcome {
    QStringList lines;
    QString pending;
    int overlong = 0;
};

Outcome feedAll(const std::vector<QString>& chunks, qsizetype cap) {
    LineSplitter s(cap);
    Outcome out;
    for (const QString& c : chunks) {
        s.feed(c, [&](const QString& l) { out.lines << l; }, [&](bool) { ++out.overlong; });
        if (s.pending().size() > cap || s.pending().capacity() > cap) std::abort();
    }
    out.pending = s.pending();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: the line cap (1 to 64 code units, or none to speak of);
    // second: how many cut points follow; then the cut points; the rest is text.
    const qsizetype cap = data[0] < 192 ? qsizetype(data[0] % 64 + 1) : LineSplitter::kDefaultMaxLineUnits;
    const size_t cuts = std::min<size_t>(data[1] % 8, size - 2);
    std::vector<size_t> at(data + 2, data + 2 + cuts);
    const uint8_t* text = data + 2 + cuts;
    const size_t n = size - 2 - cuts;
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

    const Outcome once = feedAll({whole}, cap);
    const Outcome split = feedAll(chunks, cap);
    if (once.lines != split.lines || once.pending != split.pending || once.overlong != split.overlong) std::abort();
    for (const QString& l : once.lines) {
        // No line ever holds a line end or passes the cap.
        if (l.contains(u'\r') || l.contains(u'\n') || l.size() > cap) std::abort();
    }
    return 0;
}
