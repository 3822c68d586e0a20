/*
 * Draws bevels and clock hands on small surfaces and probes single pixels, so the tests pin exact
 * edges rather than a general look. Hand geometry is checked twice: first as computed end points,
 * then as pixels after drawing, where a line may stop before its end point.
 */
#include <gtest/gtest.h>

#include "render/bevel.h"
#include "render/clock_hands.h"

namespace sx::render {
namespace {

constexpr Color kBack = 0x101010;

TEST(RenderBevel, ThinRaisedLightsTopLeftAndDarkensBottomRight) {
  Surface s(260, 340, kBack);
  DrawBevel(s, Bevel::kThinRaised, 214, 315, 32, 15);
  // The row loop takes in both corners and the column loop below leaves them out, so the
  // horizontal edges own the corners. The last column is 214 + 32 - 1 = 245 and the last row 315 +
  // 15 - 1 = 329.
  for (int x = 214; x <= 245; ++x) {
    EXPECT_EQ(s.GetPixel(x, 315), kBevelShade3) << x;
    EXPECT_EQ(s.GetPixel(x, 329), kBevelShade0) << x;
  }
  for (int y = 316; y <= 328; ++y) {
    EXPECT_EQ(s.GetPixel(214, y), kBevelShade3) << y;
    EXPECT_EQ(s.GetPixel(245, y), kBevelShade0) << y;
  }
  EXPECT_EQ(s.GetPixel(230, 322), kBack);  // the inside stays
}

TEST(RenderBevel, DeepLooksAndUnknownLook) {
  Surface s(60, 30, kBack);
  DrawBevel(s, Bevel::kDeepSunken, 10, 5, 20, 10);  // R = 29, B = 14
  EXPECT_EQ(s.GetPixel(10, 5), kBevelShade0);
  EXPECT_EQ(s.GetPixel(11, 6), kBevelShade1);
  EXPECT_EQ(s.GetPixel(10, 14), kBevelShade1);  // pixel (x, B)
  EXPECT_EQ(s.GetPixel(28, 13), kBevelShade2);
  EXPECT_EQ(s.GetPixel(29, 5), kBevelShade3);
  DrawBevel(s, Bevel::kDeepRaised, 30, 5, 20, 10);  // R = 49, B = 14
  EXPECT_EQ(s.GetPixel(30, 5), kBevelShade3);
  EXPECT_EQ(s.GetPixel(48, 6), kBevelShade1);
  EXPECT_EQ(s.GetPixel(49, 14), kBevelShade0);
  Surface untouched(20, 20, kBack);
  // A value outside the named looks must leave the surface as it was.
  DrawBevel(untouched, static_cast<Bevel>(5), 0, 0, 10, 10);
  EXPECT_EQ(untouched.GetPixel(0, 0), kBack);
}

TEST(RenderClock, HandsAtThreeAndAtHalfPastTwelve) {
  const int cx = 398, cy = 344;
  ClockHands three = ComputeClockHands(3 * 3600, cx, cy, 15);
  EXPECT_EQ(three.hourEnd, (Point{cx + 9, cy}));
  EXPECT_EQ(three.minuteEnd, (Point{cx, cy - 15}));
  EXPECT_EQ(three.secondFrom, (Point{cx, cy - 10}));
  EXPECT_EQ(three.secondTo, (Point{cx, cy - 15}));
  ClockHands half = ComputeClockHands(12 * 3600 + 30 * 60, cx, cy, 15);
  EXPECT_EQ(half.hourEnd, (Point{cx + 2, cy - 9}));  // 15 degrees past 12 o'clock
  // Rows grow downwards, so a minute hand at 30 minutes ends at cy + 15.
  EXPECT_EQ(half.minuteEnd, (Point{cx, cy + 15}));
}

TEST(RenderClock, DrawAndEraseColourTheHands) {
  Surface s(40, 40, kBack);
  DrawClockHands(s, 3 * 3600, true, 20, 20, 15);
  EXPECT_EQ(s.GetPixel(20, 20), kClockHandColor);
  EXPECT_EQ(s.GetPixel(28, 20), kClockHandColor);  // hour hand stops short of (29, 20)
  EXPECT_EQ(s.GetPixel(29, 20), kBack);
  EXPECT_EQ(s.GetPixel(20, 10), kClockHandColor);  // the second mark starts at r × 0.65
  // Erasing repaints the hands in another colour and does not restore the background, so it needs
  // the same time and centre as the drawing call.
  DrawClockHands(s, 3 * 3600, false, 20, 20, 15);
  EXPECT_EQ(s.GetPixel(28, 20), kClockEraseColor);
  EXPECT_EQ(s.GetPixel(20, 12), kClockEraseColor);
}

}  // namespace
}  // namespace sx::render
