/*
 * Checks the two ways text is drawn: from glyph columns held as bytes, and from cells copied out
 * of the skin's image strips. The tests read pixels at positions worked out from the column bytes,
 * or compare whole cells with the strip. The style passed to DrawBitmapText decides the face, the
 * cell size and the step from one character to the next.
 */
#include <gtest/gtest.h>

#include "render/bitmap_text.h"
#include "render/glyph_face.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

constexpr Color kBack = 0x123456;

const resources::Skin& TheSkin() {
  // Built on first use and then shared by the tests, which only read it.
  static const resources::Skin skin;
  return skin;
}

TEST(TextGlyphs, TallFaceColumnsOfSampleCharacters) {
  struct Case {
    char ch;
    std::uint8_t columns[5];
  };
  // Each byte is one column from left to right, with bit 0 as the top row and bit 7 as row 7,
  // which descenders use.
  const Case cases[] = {
      {',', {0x00, 0x80, 0xE0, 0x60, 0x00}}, {';', {0x00, 0x80, 0xEC, 0x6C, 0x00}},
      {'Q', {0x7F, 0x41, 0x61, 0xFF, 0x00}}, {'#', {0x28, 0x7C, 0x28, 0x7C, 0x28}},
      {'/', {0x40, 0x20, 0x10, 0x08, 0x04}}, {'A', {0x7F, 0x09, 0x09, 0x7F, 0x00}},
      {'Z', {0x61, 0x59, 0x4D, 0x43, 0x00}}, {' ', {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    for (int j = 1; j <= 5; ++j)
      EXPECT_EQ(TallGlyphColumn(c.ch, j), c.columns[j - 1]) << c.ch << " column " << j;
  for (int j = 1; j <= 5; ++j)
    EXPECT_EQ(TallGlyphColumn('5', j), TallGlyphColumn('S', j));
  // Lower case, control codes and columns past the fifth give an empty column rather than an
  // error.
  EXPECT_EQ(TallGlyphColumn('a', 1), 0);
  EXPECT_EQ(TallGlyphColumn(31, 1), 0);
  EXPECT_EQ(TallGlyphColumn('A', 6), 0);
}

TEST(TextGlyphs, GlyphTextDrawsDescendersAndFullWidthGlyphs) {
  Surface s(40, 12, kBack);
  DrawGlyphText(s, 0, 0, "Q,#", 0xFF0000, 0x0F282F);
  // "Q": column 4 reaches row 7; "," at x 5: only row 7 in column 2; "#" at x 10 fills column 5.
  EXPECT_EQ(s.GetPixel(3, 7), 0xFF0000u);
  EXPECT_EQ(s.GetPixel(0, 7), 0x0F282Fu);
  // Characters stand 5 pixels apart, so x = 6 is column 2 of the comma. Its byte 0x80 has only bit
  // 7 set: row 7 is ink and row 6 background.
  EXPECT_EQ(s.GetPixel(6, 7), 0xFF0000u);
  EXPECT_EQ(s.GetPixel(6, 6), 0x0F282Fu);
  EXPECT_EQ(s.GetPixel(14, 3), 0xFF0000u);  // "#" column 5 bit 3
  // Row 8 is always background; the last box reaches two columns past its glyph.
  for (int x = 0; x <= 16; ++x)
    EXPECT_EQ(s.GetPixel(x, 8), 0x0F282Fu) << x;
  // Three characters take x 0 to 14 and the box two more, so 17 is the first column left alone.
  EXPECT_EQ(s.GetPixel(17, 0), kBack);
}

TEST(TextGlyphs, StopInRedFaceFillsItsBlock) {
  const int y = 291;
  Surface s(320, 310, kBack);
  DrawBitmapText(s, TheSkin(), 280, y, "STOP", text_style::kRedFace);
  // The block covers four characters of 5 pixels plus 2, x 280 to 301, and 9 rows; the pixels just
  // outside it keep the old colour.
  EXPECT_EQ(s.GetPixel(279, y), kBack);
  EXPECT_EQ(s.GetPixel(302, y), kBack);
  EXPECT_EQ(s.GetPixel(301, y + 8), kRedFaceBack);
  EXPECT_EQ(s.GetPixel(280, y + 9), kBack);
  EXPECT_EQ(s.GetPixel(280, y), 0xFF0000u);         // S column 1 bit 0 (0x4F)
  EXPECT_EQ(s.GetPixel(281, y + 1), kRedFaceBack);  // S column 2 = 0x49: bit 1 clear
  // The second letter starts at 285, so 286 is its column 2.
  EXPECT_EQ(s.GetPixel(286, y + 6), 0xFF0000u);     // T column 2 = 0x7F
}

// True when the cell at (x, y) of `s` equals the strip cell of code c.
bool CellIs(const Surface& s, int x, int y, const Surface& strip, int cellX, int w, int h) {
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      if (s.GetPixel(x + dx, y + dy) != strip.GetPixel(cellX + dx, dy)) return false;
  return true;
}

TEST(TextGlyphs, StripStylesCopyCellsAndReplaceOtherCodesByDash) {
  const resources::Skin& skin = TheSkin();
  Surface s(100, 30, kBack);
  // The strip starts at the blank, code 32, with cells 5 pixels wide. Lower case has no cell in
  // it, so "can" comes out as three dashes.
  DrawBitmapText(s, skin, 10, 2, "Scan", text_style::kTall);
  EXPECT_TRUE(CellIs(s, 10, 2, skin.Letters(0), ('S' - 32) * 5, 5, 8));
  for (int i = 1; i < 4; ++i)
    EXPECT_TRUE(CellIs(s, 10 + 5 * i, 2, skin.Letters(0), ('-' - 32) * 5, 5, 8)) << i;
  // The small face has cells 5 rows high, and a code above ASCII becomes a dash too.
  DrawBitmapText(s, skin, 10, 12, "A\xE9", text_style::kSmall);
  EXPECT_TRUE(CellIs(s, 10, 12, skin.Letters(1), ('A' - 32) * 5, 5, 5));
  EXPECT_TRUE(CellIs(s, 15, 12, skin.Letters(1), ('-' - 32) * 5, 5, 5));
}

TEST(TextGlyphs, DigitStyleAdvancesFourAfterDigitsAndTwoOtherwise) {
  const resources::Skin& skin = TheSkin();
  Surface s(60, 8, kBack);
  DrawBitmapText(s, skin, 3, 1, "12:34:56", text_style::kDigits);
  // Starting at 3, two digits take 8 pixels and the colon 2, so the next pair starts at 13. The
  // whole text is 6 * 4 + 2 * 2 = 28 wide and ends before x = 31.
  const int xs[] = {3, 7, 13, 17, 23, 27};
  const char digits[] = "123456";
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(CellIs(s, xs[i], 1, skin.Numbers(), (digits[i] - '0') * 4, 4, 5)) << i;
  // Nothing drawn for the colons, nothing past 28 pixels.
  EXPECT_EQ(s.GetPixel(11, 1), kBack);
  EXPECT_EQ(s.GetPixel(12, 3), kBack);
  EXPECT_EQ(s.GetPixel(31, 1), kBack);
}

TEST(TextGlyphs, UnknownStyleDrawsNothing) {
  Surface s(30, 10, kBack);
  // Numbers on either side of the known styles; the assertion below stops at the first wrong
  // pixel.
  for (int style : {0, 5})
    DrawBitmapText(s, TheSkin(), 0, 0, "AB", style);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(s.GetPixel(x, y), kBack);
}

}  // namespace
}  // namespace sx::render
