// The kit's text side: one default font, printf-style drawing and measuring.
//
// Strings and formats are code page 932 bytes. Text is drawn with the current blend mode
// and tint, like images. Calls are for the main thread.
#pragma once
#include <cstdint>

namespace Kit {

// Font styles: bit 0 draws an outline in the outline colour, bit 1 anti-aliases.
enum FontStyle : int {
  FONT_STYLE_PLAIN = 0,
  FONT_STYLE_OUTLINE = 1,
  FONT_STYLE_ANTIALIASED = 2,
  FONT_STYLE_ANTIALIASED_OUTLINE = 3,
};

// The face by name (code page 932). A face that is not installed falls back to a
// Japanese sans face. `characterSet` -1 is the default set.
int SetDefaultFontFace(const char* face, int characterSet = -1);
int SetDefaultFontStyle(int style);
// Pixel size, clamped to 8..72 (the game uses 16 to 36).
int SetDefaultFontSize(int size);
// Stroke weight 0..9 (0 to 5 regular, 6 and above bold).
int SetDefaultFontWeight(int weight);

// Formats like printf and draws with the top-left of the text at (x, y).
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Draws the text as it stands; the outline colour is used by outlined styles.
int DrawTextLine(int x, int y, const char* text, uint32_t color, uint32_t outlineColor = 0);
// Width in pixels the formatted text would take; -1 on failure.
int MeasureFormattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Kit
