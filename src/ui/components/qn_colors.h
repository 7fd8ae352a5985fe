#pragma once

#include <QColor>

namespace quarnel::colors {

// The kit's colours with a fixed role.
inline const QColor ink{0x14, 0x22, 0x55};                    // texts, input borders
inline const QColor accent{0x13, 0xBE, 0xE5};                 // gradient start, active dot
inline const QColor accentDeep{0x28, 0x7C, 0xC7};             // gradient end
inline const QColor disabled{0x82, 0x8A, 0xA5};               // inert fills, select border
inline const QColor link{0x29, 0x7D, 0xC8};
inline const QColor statusInactive{0xD9, 0xD9, 0xD9};
inline const QColor cardBorder{0x14, 0x22, 0x55, 0x1E};
inline const QColor hoverHighlight{0x00, 0x00, 0x00, 0x11};
inline const QColor columnDivider{0xE3, 0xE4, 0xEB};
inline const QColor footerText{0xCE, 0xCD, 0xCD};
inline const QColor mapLabelBox{0xF8, 0xF8, 0xFF};
inline const QColor error{0xF4, 0x43, 0x36};                  // the toolkit's standard red
inline const QColor white{0xFF, 0xFF, 0xFF};

}  // namespace quarnel::colors
