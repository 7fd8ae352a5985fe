#pragma once

class QApplication;

namespace quarnel {

inline constexpr const char* kAppFontFamily = "Manrope";

// Registers the embedded "Manrope" faces with the font database. True when the
// family is available afterwards; otherwise logs an error, since every text
// would then silently fall back to another family.
bool loadAppFonts();

// The window theme: loads the fonts, makes "Manrope" the application font and
// the kit's palette (light or dark, qn_theme.h) the application palette, and
// gives every scroll area the kit's slim scroll bar.
// Returns what loadAppFonts() returned.
bool applyAppTheme(QApplication& app);

}  // namespace quarnel
