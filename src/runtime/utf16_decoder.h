#pragma once

#include <QString>

#include <cstddef>

namespace quarnel {

// Decodes a UTF-16LE byte stream that arrives in arbitrary chunks. A chunk
// may end inside a code unit (odd byte count) or between the two halves of a
// surrogate pair: the incomplete part is kept for the next chunk, so text
// is never cut or altered at a boundary.
class Utf16LeDecoder {
public:
    QString decode(const char* bytes, std::size_t count);

    // Bytes held back for the next chunk (0 to 3).
    std::size_t carried() const { return (hasOddByte_ ? 1 : 0) + (heldHigh_ ? 2 : 0); }

private:
    bool hasOddByte_ = false;
    unsigned char oddByte_ = 0;
    char16_t heldHigh_ = 0;  // a high surrogate waiting for its low half
};

// The wire form of one message: UTF-16LE text followed by CR LF, no BOM.
QByteArray encodeLineUtf16Le(QStringView text);

}  // namespace quarnel
