// Decoding a byte stream in any chunks gives exactly its code units.
#include "runtime/utf16_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using quarnel::Utf16LeDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t cuts = std::min<size_t>(data[0] % 8, size - 1);
    std::vector<size_t> steps(data + 1, data + 1 + cuts);
    const char* bytes = reinterpret_cast<const char*>(data + 1 + cuts);
    const size_t n = size - 1 - cuts;

    Utf16LeDecoder chunked;
    QString text;
    size_t from = 0;
    for (size_t s : steps) {
        const size_t to = std::min(from + s, n);
        text += chunked.decode(bytes + from, to - from);
        from = to;
    }
    text += chunked.decode(bytes + from, n - from);

    // Reference: the whole code units; what is held back is an odd last byte
    // and a high surrogate still waiting for its partner.
    QString units;
    for (size_t i = 0; i + 1 < n; i += 2)
        units.append(QChar(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))));
    const size_t held = chunked.carried();
    const qsizetype heldUnits = qsizetype(held / 2);
    if ((held & 1) != (n & 1)) std::abort();
    if (text != units.left(units.size() - heldUnits)) std::abort();
    if (heldUnits == 1 && !units.back().isHighSurrogate()) std::abort();
    return 0;
}
