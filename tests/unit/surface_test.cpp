/*
 * Checks the drawing surface pixel by pixel, then regions and PNG output. Each test draws on a
 * small surface of a known background colour and reads single pixels back on both sides of an
 * edge. The edge rules differ between calls: boxes include both corners, lines leave out their end
 * point, and rectangles leave out their right and bottom sides. Draw colour, fill colour, fill
 * style and line width stay set on the surface, so the order of calls in a test matters.
 */
#include "render/surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/binary_runner.h"

namespace sx {
namespace {

// Three different colours, so that a pixel shows whether it was left alone, drawn as outline or
// filled.
constexpr Color kBack = Rgb(1, 2, 3);
constexpr Color kInk = Rgb(200, 10, 10);
constexpr Color kFill = Rgb(10, 200, 10);

struct PixelCase {
  int x, y;
  Color expected;
};

// Each failure names the shape and the position, and the remaining pixels are still checked.
void ExpectPixels(const Surface& s, std::initializer_list<PixelCase> cases, const char* what) {
  for (const PixelCase& c : cases)
    EXPECT_EQ(s.GetPixel(c.x, c.y), c.expected) << what << " at (" << c.x << ", " << c.y << ")";
}

TEST(Surface, BoxesCoverBothCornersAndFillOnlyWhenSolid) {
  Surface s(20, 20, kBack);
  s.SetDrawColor(kInk);
  s.SetFillColor(kFill);
  s.SetFillStyle(FillStyle::Transparent);
  s.Box(8, 8, 2, 2);  // corners in any order
  ExpectPixels(s, {{2, 2, kInk}, {8, 8, kInk}, {8, 2, kInk}, {5, 5, kBack}, {9, 9, kBack}},
               "transparent box");
  s.SetFillStyle(FillStyle::Solid);
  // Both corners belong to the box: (14, 13) is outline and (15, 13) is already background.
  s.Box(10, 10, 14, 13);
  ExpectPixels(s, {{10, 10, kInk}, {14, 13, kInk}, {12, 11, kFill}, {15, 13, kBack}}, "solid box");
  s.Box(17, 17, 17, 17);  // one pixel
  ExpectPixels(s, {{17, 17, kInk}, {18, 17, kBack}, {17, 18, kBack}}, "one-pixel box");
  // Takes its own colour and draws no outline: the edge pixels are kFill although the draw colour
  // is still kInk.
  s.FilledBox(0, 19, 3, 19, kFill);
  ExpectPixels(s, {{0, 19, kFill}, {3, 19, kFill}, {4, 19, kBack}}, "filled box");
}

// A line leaves out its end point in whichever direction it runs, so joined lines do not draw the
// shared point twice.
TEST(Surface, LinesDrawTheStartAndStopShortOfTheEnd) {
  Surface s(20, 20, kBack);
  s.SetDrawColor(kInk);
  s.Line(2, 3, 9, 3);
  ExpectPixels(s, {{2, 3, kInk}, {8, 3, kInk}, {9, 3, kBack}}, "horizontal");
  s.Line(5, 15, 5, 10);
  ExpectPixels(s, {{5, 15, kInk}, {5, 11, kInk}, {5, 10, kBack}}, "upwards");
  s.Line(10, 10, 14, 14);
  ExpectPixels(s, {{10, 10, kInk}, {13, 13, kInk}, {14, 14, kBack}}, "diagonal");
  s.Line(0, 0, 0, 0);  // an empty line draws nothing
  EXPECT_EQ(s.GetPixel(0, 0), kBack);
  // A pen of width 3 reaches one pixel to each side of the line, so rows 17 to 19 are drawn. It
  // also reaches back to x = 1 before the start at 2, while x = 7 stays clear.
  s.SetLineWidth(3);
  s.Line(2, 18, 6, 18);
  ExpectPixels(s, {{2, 17, kInk}, {2, 19, kInk}, {5, 19, kInk}, {1, 18, kInk}, {7, 18, kBack}},
               "wide line");
}

TEST(Surface, PolygonIsFilledInsideAndOutlinedThroughEveryVertex) {
  Surface s(30, 30, kBack);
  s.SetDrawColor(kInk);
  // The last corner is joined to the first without being repeated. At row 10 the left edge is near
  // x = 8, so (5, 10) lies outside and (15, 10) inside.
  const Point triangle[] = {{5, 5}, {25, 5}, {15, 20}};
  s.Polygon(triangle, kFill);
  ExpectPixels(s,
               {{5, 5, kInk},
                {25, 5, kInk},
                {15, 20, kInk},
                {15, 5, kInk},
                {15, 10, kFill},
                {15, 21, kBack},
                {4, 5, kBack},
                {5, 10, kBack}},
               "triangle");
}

// Every row of a filled triangle is one run of outline and fill, its two ends outline: no
// background pixel is left between the outline and the fill.
TEST(Surface, FilledTrianglesHaveNoGapsInsideTheirOutline) {
  struct Case {
    const char* what;
    Point corners[3];
  };
  const Case cases[] = {
      {"tab mark (45 degrees)", {{268, 316}, {276, 316}, {268, 324}}},
      {"slider cursor (steep)", {{6, 0}, {13, 0}, {9, 8}}},
      {"steep both sides", {{10, 2}, {14, 2}, {12, 27}}},
      {"flat", {{1, 10}, {28, 14}, {3, 16}}},
  };
  for (const Case& c : cases) {
    Surface s(300, 330, kBack);
    s.SetDrawColor(kInk);
    s.Polygon(c.corners, kFill);
    // Finds the first and last pixel of each row that is not background; both must be outline, and
    // nothing between them may be background.
    for (int y = 0; y < s.Height(); ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < s.Width(); ++x) {
        if (s.GetPixel(x, y) == kBack) continue;
        if (first < 0) first = x;
        last = x;
      }
      // The triangle does not touch this row.
      if (first < 0) continue;
      EXPECT_EQ(s.GetPixel(first, y), kInk) << c.what << " row " << y;
      EXPECT_EQ(s.GetPixel(last, y), kInk) << c.what << " row " << y;
      for (int x = first; x <= last; ++x)
        EXPECT_NE(s.GetPixel(x, y), kBack) << c.what << " gap at " << x << "," << y;
    }
  }
  // The tab mark's steep edge: the pixels one inside its outline are filled.
  Surface tab(300, 330, kBack);
  tab.SetDrawColor(kInk);
  const Point mark[] = {{268, 316}, {276, 316}, {268, 324}};
  tab.Polygon(mark, kFill);
  // The slanted edge runs from (276, 316) to (268, 324), where x + y is 592. The pixels checked
  // have x + y = 591, from (274, 317) to (269, 322).
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(tab.GetPixel(274 - i, 317 + i), kFill) << "edge pixel " << i;
}

TEST(Surface, CopiesCombineAsAskedAndClipAtTheEdges) {
  Surface src(4, 4, Rgb(0x0F, 0xF0, 0x33));
  src.SetPixel(0, 0, Rgb(0xFF, 0x00, 0x00));
  struct Case {
    CopyMode mode;
    Color expected;
  };
  // Or and And work on each colour channel by itself: 0x0F and 0x30 give 0x3F with Or and 0 with
  // And. The values share no bits, so And ends in black.
  for (Case c : {Case{CopyMode::Source, Rgb(0x0F, 0xF0, 0x33)},
                 Case{CopyMode::Or, Rgb(0x0F | 0x30, 0xF0 | 0x03, 0x33 | 0x0C)},
                 Case{CopyMode::And, Rgb(0x0F & 0x30, 0xF0 & 0x03, 0x33 & 0x0C)}}) {
    Surface dst(10, 10, Rgb(0x30, 0x03, 0x0C));
    // The right and bottom of the rectangle are left out: source pixels 1 and 2 land on 8 and 9,
    // the target's last columns and rows. The differently coloured source pixel (0, 0) is not part
    // of it.
    dst.Copy(src, Rect{1, 1, 3, 3}, 8, 8, c.mode);  // 2 x 2, half outside the target
    EXPECT_EQ(dst.GetPixel(8, 8), c.expected);
    EXPECT_EQ(dst.GetPixel(9, 9), c.expected);
    EXPECT_EQ(dst.GetPixel(7, 7), Rgb(0x30, 0x03, 0x0C));
  }
  Surface dst(10, 10, kBack);
  // Source pixel (1, 1) lands on (0, 0), and the last source column and row land on 2, so (3, 3)
  // keeps the background.
  dst.Copy(src, -1, -1);  // the top-left source pixel falls off the target
  EXPECT_EQ(dst.GetPixel(0, 0), Rgb(0x0F, 0xF0, 0x33));
  EXPECT_EQ(dst.GetPixel(3, 3), kBack);
}

TEST(Surface, StretchScalesTheWholeSourceIntoTheTarget) {
  Surface src(2, 2, kBack);
  src.SetPixel(0, 0, kInk);
  src.SetPixel(1, 1, kFill);
  Surface dst(10, 10, 0);
  // Each source pixel becomes a block of 3 by 3: 2 to 4 for the first, 5 to 7 for the second.
  // Pixel 8 is outside, as the target's right and bottom are left out.
  dst.StretchCopy(src, src.Bounds(), Rect{2, 2, 8, 8});
  ExpectPixels(dst,
               {{2, 2, kInk},
                {4, 4, kInk},
                {5, 5, kFill},
                {7, 7, kFill},
                {5, 2, kBack},
                {8, 8, 0},
                {1, 1, 0}},
               "stretch 2x2 into 6x6");
}

TEST(Surface, PixelAccessIsCheckedAtTheBoundary) {
  Surface s(3, 3, kBack);
  // Writing outside the surface is ignored, and reading there gives kInvalidColor.
  s.SetPixel(3, 0, kInk);
  s.SetPixel(-1, 1, kInk);
  EXPECT_EQ(s.GetPixel(3, 0), kInvalidColor);
  EXPECT_EQ(s.GetPixel(0, -1), kInvalidColor);
  // Resizing keeps the pixels common to both sizes, fills the new column and drops the lost row.
  s.Resize(4, 2, kFill);
  EXPECT_EQ(s.GetPixel(2, 1), kBack);
  EXPECT_EQ(s.GetPixel(3, 1), kFill);
  EXPECT_EQ(s.GetPixel(0, 2), kInvalidColor);
}

TEST(Region, UnionOfRectanglesAndColourValues) {
  Region r;
  r.Add(Rect{0, 0, 10, 5});
  r.Add(Rect::FromSize(20, 0, 5, 5));
  // It has a height but no width. If it counted, the bounds below would reach down to 9 instead of
  // 5.
  r.Add(Rect{3, 3, 3, 9});  // empty: ignored
  EXPECT_TRUE(r.Contains(9, 4));
  EXPECT_FALSE(r.Contains(10, 4));
  EXPECT_TRUE(r.Contains(24, 0));
  EXPECT_FALSE(r.Contains(15, 2));
  // The bounds span the gap between the rectangles, so a point such as (15, 2) can be inside the
  // bounds and yet not in the region.
  EXPECT_EQ(r.Bounds(), (Rect{0, 0, 25, 5}));
  EXPECT_EQ(r.Rects().size(), 2u);
  EXPECT_TRUE(r.Offset(1, 1).Contains(25, 5));
  // &H003E3E00& is red 0, green 62, blue 62.
  EXPECT_EQ(FromBgrValue(0x003E3E00), Rgb(0, 62, 62));
  // The lowest byte is red, the reverse of the order in Rgb values written as hex.
  EXPECT_EQ(FromBgrValue(255), Rgb(255, 0, 0));
}

TEST(Surface, PngOutsideTheShapeIsTransparent) {
  // The file is read back with an outside program, so the test is skipped where that is not
  // installed.
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick missing";
  testing::TempDir dir;
  Surface s(4, 2, kInk);
  // The region covers the left half of the 4 by 2 surface. Pixels outside it keep their colour and
  // get alpha 0.
  ASSERT_TRUE(s.WritePng(dir.File("a.png"), Region(Rect{0, 0, 2, 2})));
  std::string command = "convert " + dir.File("a.png") + " txt:-";
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
      out.append(buf, n);
    pclose(p);
  }
  EXPECT_NE(out.find("1,0: (200,10,10,255)"), std::string::npos) << out;
  EXPECT_NE(out.find("3,1: (200,10,10,0)"), std::string::npos) << out;
  // A file that cannot be created is reported by the result.
  EXPECT_FALSE(s.WritePng(dir.File("missing/dir/a.png")));
}

}  // namespace
}  // namespace sx
