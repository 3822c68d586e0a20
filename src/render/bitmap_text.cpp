/*
 * Draws text one character at a time, either by copying cells from the skin's strips or by
 * plotting the bits of a built-in face. Both ways first turn a character into a drawable code,
 * which then selects the cell or the glyph. The red style is passed on to the built-in face before
 * the strip styles are checked.
 */
#include "render/bitmap_text.h"

#include "render/glyph_face.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

constexpr int kTallCellWidth = 5, kTallCellHeight = 8;
constexpr int kSmallCellWidth = 5, kSmallCellHeight = 5;
constexpr int kDigitCellWidth = 4, kDigitCellHeight = 5;
constexpr int kNonDigitGap = 2;
constexpr int kGlyphBoxWidth = 7, kGlyphBoxHeight = 9, kGlyphAdvance = 5;

}  // namespace

void DrawBitmapText(Surface& target, const resources::Skin& skin, int x, int y,
                    std::string_view text, int style) {
  if (style == text_style::kRedFace) {
    DrawGlyphText(target, x, y, text, kRedFaceFore, kRedFaceBack);
    return;
  }
  if (style < text_style::kTall || style > text_style::kDigits) return;
  int p = 0;
  for (char ch : text) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    int c = DrawnCode(static_cast<unsigned char>(ch));
    switch (style) {
      case text_style::kTall:
        target.Copy(skin.Letters(0),
                    Rect::FromSize((c - kFirstGlyphCode) * kTallCellWidth, 0, kTallCellWidth,
                                   kTallCellHeight),
                    x + p, y);
        p += kTallCellWidth;
        break;
      case text_style::kSmall:
        target.Copy(skin.Letters(1),
                    Rect::FromSize((c - kFirstGlyphCode) * kSmallCellWidth, 0, kSmallCellWidth,
                                   kSmallCellHeight),
                    x + p, y);
        p += kSmallCellWidth;
        break;
      default:
        // The strip holds digits only, so any other character just moves the position by 2 and
        // leaves the surface untouched: "12:34" takes 4 + 4 + 2 + 4 + 4 = 18 pixels.
        if (c >= '0' && c <= '9') {
          target.Copy(
              skin.Numbers(),
              Rect::FromSize((c - '0') * kDigitCellWidth, 0, kDigitCellWidth, kDigitCellHeight),
              x + p, y);
          p += kDigitCellWidth;
        } else {
          p += kNonDigitGap;
        }
        break;
    }
  }
}

void DrawGlyphText(Surface& target, int x, int y, std::string_view text, Color fore, Color back) {
  for (char ch : text) {
    int c = DrawnCode(static_cast<unsigned char>(ch));
    // The box is 2 pixels wider than the advance, so each box covers the last two columns of the
    // one before. Four characters therefore paint 4 * 5 + 2 = 22 pixels across.
    target.FilledBox(x, y, x + kGlyphBoxWidth - 1, y + kGlyphBoxHeight - 1, back);
    for (int j = 1; j <= kTallGlyphColumns; ++j) {
      // Columns count from 1, hence the j - 1 below; bit 0 is the top row.
      std::uint8_t bits = TallGlyphColumn(c, j);
      for (int k = 0; k < kTallGlyphRows; ++k)
        if (bits & (1u << k)) target.FilledBox(x + j - 1, y + k, x + j - 1, y + k, fore);
    }
    x += kGlyphAdvance;
  }
}

}  // namespace sx::render
