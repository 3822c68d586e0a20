// The three glyph strips: cells edge to edge, cell n at x = n × cell width.
#include "render/glyph_face.h"
#include "resources/pictures.h"
#include "resources/skin_palette.h"
#include "resources/small_font.h"

namespace sx::resources {
namespace {

// 295 pixels hold exactly 59 cells of 5. The small strip has the same 59 cells and one spare
// column, so a wider range of codes needs wider strips.
constexpr int kTallStripWidth = 295, kTallCell = 5, kTallHeight = 8;
constexpr int kSmallStripWidth = 296, kSmallCell = 5, kSmallHeight = 5;
constexpr int kNumbersWidth = 40, kDigitCell = 4, kDigitHeight = 5;

}  // namespace

Surface MakeTallLetters() {
  Surface s(kTallStripWidth, kTallHeight, palette::kGround);
  for (int code = render::kFirstGlyphCode; code <= render::kLastGlyphCode; ++code) {
    const int left = (code - render::kFirstGlyphCode) * kTallCell;
    // Glyph columns are numbered from 1, hence the - 1 when plotting. Each column comes as a byte
    // whose lowest bit is the top row.
    for (int col = 1; col <= render::kTallGlyphColumns; ++col) {
      const std::uint8_t bits = render::TallGlyphColumn(code, col);
      for (int row = 0; row < kTallHeight; ++row)
        if (bits & (1u << row)) s.SetPixel(left + col - 1, row, palette::kTallGlyph);
    }
  }
  return s;
}

Surface MakeSmallLetters() {
  Surface s(kSmallStripWidth, kSmallHeight, palette::kGround);
  for (int code = render::kFirstGlyphCode; code <= render::kLastGlyphCode; ++code) {
    // A cell's place depends only on its distance from the first code, so a glyph without any
    // pixels still takes up its cell.
    const int left = (code - render::kFirstGlyphCode) * kSmallCell;
    for (int row = 0; row < kSmallHeight; ++row)
      for (int col = 0; col < kSmallGlyphWidth; ++col)
        if (SmallGlyphPixel(code, col, row)) s.SetPixel(left + col, row, palette::kSmallGlyph);
  }
  return s;
}

// Only three columns of each four-pixel cell are drawn and the last stays blank as a gap. Digit 7
// uses x 28 to 30 and leaves 31 empty.
Surface MakeNumbers() {
  Surface s(kNumbersWidth, kDigitHeight, palette::kGround);
  for (int d = 0; d <= 9; ++d)
    for (int row = 0; row < kDigitHeight; ++row)
      for (int col = 0; col < kDigitCell - 1; ++col)
        if (SmallGlyphPixel('0' + d, col, row))
          s.SetPixel(d * kDigitCell + col, row, palette::kDigitGlyph);
  return s;
}

}  // namespace sx::resources
