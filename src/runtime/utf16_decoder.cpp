/*
 * Turns little-endian UTF-16 bytes into text as a stream, and text into whole lines of such bytes.
 * Decoding first joins a carried odd byte to the first new one, then passes each unit through one
 * step that holds back a high surrogate until the next unit arrives.
 */
#include "runtime/utf16_decoder.h"

#include <QSysInfo>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace quarnel {

namespace {
inline bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

QString Utf16LeDecoder::decode(const char* bytes, std::size_t count) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    QString out;
    // Room for the worst case, trimmed at the end. With 3 bytes carried in and 3 new ones, 3 units
    // can come out and 4 fit.
    out.resize(static_cast<qsizetype>((count + 1) / 2 + 2));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype used = 0;

    // D83D is held; DE00 after it releases both as a pair, while 0041 after it releases the lone
    // half and then itself.
    auto put = [&](char16_t u) {
        if (heldHigh_) {
            dst[used++] = std::exchange(heldHigh_, char16_t(0));
            if (isLow(u)) {
                dst[used++] = u;
                return;
            }
            // A lone high half is passed on as it came.
        }
        if (isHigh(u))
            heldHigh_ = u;
        else
            dst[used++] = u;
    };

    std::size_t i = 0;
    if (hasOddByte_ && count > 0) {
        put(static_cast<char16_t>(oddByte_ | (in[0] << 8)));
        hasOddByte_ = false;
        i = 1;
    }
    for (; i + 1 < count; i += 2) put(static_cast<char16_t>(in[i] | (in[i + 1] << 8)));
    if (i < count) {
        oddByte_ = in[i];
        hasOddByte_ = true;
    }
    out.resize(used);
    return out;
}

QByteArray encodeLineUtf16Le(QStringView text) {
    QByteArray bytes;
    bytes.resize((text.size() + 2) * 2);
    auto* out = reinterpret_cast<char16_t*>(bytes.data());
    const char16_t* in = text.utf16();
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // An empty view may have a null pointer, which memcpy must not get even for zero bytes.
        if (!text.isEmpty()) std::memcpy(out, in, static_cast<std::size_t>(text.size()) * 2);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) out[i] = qToLittleEndian(in[i]);
    }
    out[text.size()] = qToLittleEndian(char16_t(u'\r'));
    out[text.size() + 1] = qToLittleEndian(char16_t(u'\n'));
    return bytes;
}

}  // namespace quarnel
