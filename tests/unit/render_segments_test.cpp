#include <gtest/gtest.h>

#include "render/segment_digits.h"

namespace sx::render {
namespace {

constexpr Color kBack = 0x777777;
constexpr Color kLit = 0x54FAA4;
constexpr Color kUnlit = 0x0B2322;

// One pixel inside each segment, in drawing order: lower right, bottom, lower left, middle,
// upper right, top, upper left.
constexpr Point kProbe[7] = {{4, 6}, {2, 8}, {0, 6}, {2, 4}, {4, 2}, {2, 0}, {0, 2}};

TEST(RenderSegments, DigitsLightTheirSegments) {
  // Lit segments per digit as seven flags in drawing order.
  const char* kLitTable[10] = {
      "1110111",  // 0
      "1000100",  // 1
      "0111110",  // 2
      "1101110",  // 3
      "1001101",  // 4
      "1101011",  // 5
      "1111001",  // 6: no top bar
      "1000110",  // 7
      "1111111",  // 8
      "1001111",  // 9: no bottom bar
  };
  for (int d = 0; d <= 9; ++d) {
    Surface s(7, 11, kBack);
    DrawSegmentDigit(s, 1, 1, d);
    for (int seg = 0; seg < 7; ++seg)
      EXPECT_EQ(s.GetPixel(1 + kProbe[seg].x, 1 + kProbe[seg].y),
                kLitTable[d][seg] == '1' ? kLit : kUnlit)
          << "digit " << d << " segment " << seg + 1;
    // Corners and the middle corners are never drawn.
    for (Point c : {Point{0, 0}, Point{4, 0}, Point{0, 8}, Point{4, 8}, Point{0, 4}, Point{4, 4}})
      EXPECT_EQ(s.GetPixel(1 + c.x, 1 + c.y), kBack) << "digit " << d;
  }
}

TEST(RenderSegments, ValueOutsideDigitsDrawsAllUnlit) {
  Surface s(5, 9, kBack);
  DrawSegmentDigit(s, 0, 0, 10);
  for (Point p : kProbe)
    EXPECT_EQ(s.GetPixel(p.x, p.y), kUnlit);
}

TEST(RenderSegments, NumbersAreZeroPaddedAndNeverCut) {
  Surface s(40, 9, kBack);
  DrawSegmentNumber(s, 0, 0, 7, 4);
  // 0, 0, 0, 7 at x, x + 6, x + 12, x + 18: a zero has its lower-left bar, a seven not.
  EXPECT_EQ(s.GetPixel(0, 6), kLit);
  EXPECT_EQ(s.GetPixel(12, 6), kLit);
  EXPECT_EQ(s.GetPixel(18, 6), kUnlit);
  EXPECT_EQ(s.GetPixel(22, 2), kLit);
  Surface five(40, 9, kBack);
  DrawSegmentNumber(five, 0, 0, 12345, 4);
  EXPECT_EQ(five.GetPixel(24 + 2, 0), kLit);  // fifth digit "5" has its top bar
  EXPECT_EQ(five.GetPixel(24 + 4, 2), kUnlit);
  Surface negative(20, 9, kBack);
  DrawSegmentNumber(negative, 0, 0, -3, 2);  // the sign is dropped: "03"
  EXPECT_EQ(negative.GetPixel(0, 6), kLit);
  EXPECT_EQ(negative.GetPixel(6, 6), kUnlit);
  EXPECT_EQ(negative.GetPixel(8, 8), kLit);
}

}  // namespace
}  // namespace sx::render
