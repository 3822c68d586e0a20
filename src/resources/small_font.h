#pragma once
// The skin's small face: 59 glyphs for the codes 32..90, 4 columns by 5 rows each, drawn into
// the small-letter and digit strips and used for the captions painted on the skin pictures.
#include <string_view>

#include "render/surface.h"

namespace sx::resources {

constexpr int kSmallGlyphWidth = 4;
constexpr int kSmallGlyphHeight = 5;
constexpr int kSmallAdvance = 5;

// True when the small face sets the pixel (column 0..3, row 0..4) of the glyph of `code`;
// codes outside 32..90 are drawn as "-".
bool SmallGlyphPixel(int code, int column, int row);
// Caption text in the small face, glyph pixels only (the background shows through).
void DrawSmallCaption(Surface& target, int x, int y, std::string_view text, Color color);
// Caption text in the built-in tall face, glyph pixels only.
void DrawTallCaption(Surface& target, int x, int y, std::string_view text, Color color);
// Width in pixels of a caption of `count` characters (the last glyph's gap not counted).
constexpr int CaptionWidth(int count) {
  return count <= 0 ? 0 : count * kSmallAdvance - 1;
}

}  // namespace sx::resources
