#pragma once
// The built-in tall glyph face: 59 glyphs for the codes 32..90, five column bytes each, bit k of
// a column byte being the pixel in row k (row 0 at the top, row 7 for descenders).
#include <cstdint>

namespace sx::render {

constexpr int kFirstGlyphCode = 32;
constexpr int kLastGlyphCode = 90;
constexpr int kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;  // 59
constexpr int kNoGlyphCode = 45;                                   // "-"
constexpr int kTallGlyphColumns = 5;
constexpr int kTallGlyphRows = 8;

// The code drawn for a character: codes outside 32..90 (lower case included) become "-".
int DrawnCode(int code);
// The column byte of the built-in tall face (column 1..5); 0 outside 32..90 or 1..5.
std::uint8_t TallGlyphColumn(int code, int column);

}  // namespace sx::render
