#include "render/font_text.h"

#include <gtest/gtest.h>

#include <strings.h>

namespace sx::render {
namespace {

constexpr Color kInk = Rgb(255, 255, 192);
constexpr Color kPaper = Rgb(0, 0, 0);
constexpr int kCanvasWidth = 200;
constexpr int kCanvasHeight = 40;
constexpr int kTop = 5;

// Bounding box of every pixel that is not paper; empty when there is none.
Rect InkBounds(const Surface& s) {
  Rect box{s.Width(), s.Height(), 0, 0};
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.GetPixel(x, y) != kPaper) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

class FontTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loaded_ = LoadCreditFont();
    ASSERT_NE(loaded_.font, nullptr) << loaded_.notice;
  }
  Surface Drawn(std::string_view text, int x = 10) {
    Surface s(kCanvasWidth, kCanvasHeight, kPaper);
    loaded_.font->Draw(s, x, kTop, text, kInk);
    return s;
  }
  const MonoFont& Font() { return *loaded_.font; }
  LoadedFont loaded_;
};

TEST(FontMatchTest, FontconfigFindsLiberationSansBold) {
  std::optional<FontMatch> match = FindFont(kCreditFontPattern);
  ASSERT_TRUE(match);
  EXPECT_EQ(strcasecmp(match->family.c_str(), "Liberation Sans"), 0) << match->family;
  EXPECT_NE(match->style.find("Bold"), std::string::npos) << match->style;
  EXPECT_TRUE(LoadCreditFont().notice.empty());
}

TEST(FontMatchTest, FallbackIsNamedInTheNotice) {
  // fontconfig answers a family it does not have with another face; the loader says which.
  LoadedFont loaded = LoadFont("NoSuchFamilyAnywhere:bold", "NoSuchFamilyAnywhere", 19);
  ASSERT_NE(loaded.font, nullptr);
  std::optional<FontMatch> used = FindFont("NoSuchFamilyAnywhere:bold");
  ASSERT_TRUE(used);
  EXPECT_NE(loaded.notice.find("NoSuchFamilyAnywhere not found"), std::string::npos)
      << loaded.notice;
  EXPECT_NE(loaded.notice.find(used->file), std::string::npos) << loaded.notice;
}

TEST_F(FontTextTest, CapitalIIsOneSolidBar) {
  Surface s = Drawn("I");
  Rect ink = InkBounds(s);
  ASSERT_FALSE(ink.Empty());
  for (int y = ink.top; y < ink.bottom; ++y)
    for (int x = ink.left; x < ink.right; ++x)
      EXPECT_EQ(s.GetPixel(x, y), kInk) << x << "," << y;
  EXPECT_GT(ink.Height(), 3 * ink.Width());
}

TEST_F(FontTextTest, InkIsOnlyTheGivenColour) {
  Surface s = Drawn("Sectorix 1.44 MB @ 96 dpi");
  int inked = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      Color c = s.GetPixel(x, y);
      ASSERT_TRUE(c == kInk || c == kPaper) << x << "," << y << " " << std::hex << c;
      inked += c == kInk;
    }
  EXPECT_GT(inked, 100);
}

TEST_F(FontTextTest, WidthsFollowTheGlyphs) {
  EXPECT_GT(Font().TextWidth("WW"), Font().TextWidth("II"));
  EXPECT_EQ(Font().TextWidth("WW"), 2 * Font().TextWidth("W"));  // no kerning
  EXPECT_EQ(Font().TextWidth(""), 0);
  // The ink of a word lies within its advance (plus the last glyph's small overhang).
  Rect ink = InkBounds(Drawn("Menu"));
  EXPECT_LE(ink.right - 10, Font().TextWidth("Menu") + 1);
}

TEST_F(FontTextTest, CapitalsSitOnTheBaseline) {
  Rect ink = InkBounds(Drawn("H"));
  EXPECT_EQ(ink.bottom, kTop + Font().Ascent());
  EXPECT_EQ(Font().LineHeight(), Font().Ascent() + Font().Descent());
  // A descender goes below the baseline, inside the line box.
  Rect p = InkBounds(Drawn("p"));
  EXPECT_GT(p.bottom, kTop + Font().Ascent());
  EXPECT_LE(p.bottom, kTop + Font().LineHeight());
}

TEST_F(FontTextTest, CentredTextHasEqualMargins) {
  Surface s(kCanvasWidth, kCanvasHeight, kPaper);
  Rect box{20, kTop, 180, kCanvasHeight};
  Font().DrawCentered(s, box, "HHH", kInk);
  Rect ink = InkBounds(s);
  ASSERT_FALSE(ink.Empty());
  EXPECT_LE(std::abs((ink.left - box.left) - (box.right - ink.right)), 2);
  EXPECT_EQ(ink.bottom, kTop + Font().Ascent());
}

TEST_F(FontTextTest, Utf8AndLatin1BytesDrawTheSameLetter) {
  Surface utf8 = Drawn("\xC3\xA9");  // U+00E9 encoded in UTF-8
  Surface latin1 = Drawn("\xE9");    // the same letter as a single Latin-1 byte
  ASSERT_FALSE(InkBounds(utf8).Empty());
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x)
      ASSERT_EQ(utf8.GetPixel(x, y), latin1.GetPixel(x, y));
  EXPECT_EQ(Font().TextWidth("\xC3\xA9"), Font().TextWidth("\xE9"));
}

TEST_F(FontTextTest, TextCrossingTheEdgeIsClipped) {
  // Starts left of the surface and runs past its right edge: the visible part is drawn.
  Surface s = Drawn("WWWWWWWWWWWWWWWWWWWW", -7);
  Rect ink = InkBounds(s);
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.right, kCanvasWidth);
}

}  // namespace
}  // namespace sx::render
