#include <gtest/gtest.h>

#include <deque>

#include "about/star_field.h"

namespace sx::about {
namespace {

constexpr Color kMarker = Rgb(0x12, 0x34, 0x56);
constexpr Color kBlack = Rgb(0, 0, 0);

Color Grey(int level) {
  return Rgb(level, level, level);
}

// A random source that answers the given numbers in order (0.5 once they run out).
RandomSource Sequence(std::deque<double> values) {
  return [values]() mutable {
    if (values.empty()) return 0.5;
    double v = values.front();
    values.pop_front();
    return v;
  };
}

// Every star of the field set to one of two stars: the first half `a`, the rest `b`.
void SetAll(StarField& field, const Star& a, const Star& b) {
  for (int i = 0; i < kStarCount; ++i)
    field.At(i) = i < kStarCount / 2 ? a : b;
}

TEST(AboutStarsTest, StarColourByDepth) {
  struct Case {
    int z, grey;
  };
  const Case cases[] = {
      {0, 155},     {200, 156}, {14025, 248},  // 98.5 rounds to the even 98
      {14175, 250},                            // 99.5 rounds to the even 100
      {15000, 250},                            // at most 100 above 150
  };
  for (const Case& c : cases)
    EXPECT_EQ(StarColor(c.z), Grey(c.grey)) << c.z;
}

TEST(AboutStarsTest, ResetDrawsDirectionThenDepth) {
  StarField field(Sequence({0.25, 0.755, 0.5, 0.745, 0.0, 0.999}));
  field.ResetStar(0);
  field.ResetStar(1);
  EXPECT_EQ(field.At(0).x, -25);
  EXPECT_EQ(field.At(0).y, 26);  // 25.5 rounds to the even 26
  EXPECT_EQ(field.At(0).z, 250);
  EXPECT_EQ(field.At(0).speed, 1);
  EXPECT_EQ(field.At(1).x, 24);  // 24.5 rounds to the even 24
  EXPECT_EQ(field.At(1).y, -50);
  EXPECT_EQ(field.At(1).z, 300);
}

TEST(AboutStarsTest, OneStepBlacksTheOldDotAndDrawsTheNextOne) {
  StarField field(Sequence({}));
  // A centre star and one heading right and up.
  SetAll(field, Star{0, 0, 300, 1}, Star{40, -20, 200, 1});
  Surface layer(kStarLayerWidth, kStarLayerHeight, kMarker);
  field.Step(layer);

  // Centre star: blacked at (164, 95), then drawn there again one frame ahead.
  EXPECT_EQ(layer.GetPixel(164, 95), Grey(157));  // StarColor(301)
  EXPECT_EQ(field.At(0).z, 301);
  EXPECT_EQ(field.At(0).speed, 47);  // 5 * 301 / 32 = 47.03
  // The other star: old dot P(200) = (204, 75) black, new dot P(201 + 21) = (208, 73).
  EXPECT_EQ(layer.GetPixel(204, 75), kBlack);
  EXPECT_EQ(layer.GetPixel(208, 73), Grey(156));  // StarColor(201)
  EXPECT_EQ(field.At(kStarCount - 1).speed, 21);  // (5 - 800 / 500) * 201 / 32 = 21.36
  EXPECT_EQ(layer.GetPixel(100, 100), kMarker);

  // Next step: the dot drawn one frame ahead stays and the next one, P(222 + 24), is added.
  field.Step(layer);
  EXPECT_EQ(layer.GetPixel(208, 73), Grey(156));
  EXPECT_EQ(layer.GetPixel(213, 70), Grey(156));  // StarColor(222)
}

TEST(AboutStarsTest, CornerStarCrawlsAtSpeedOne) {
  StarField field(Sequence({}));
  SetAll(field, Star{50, 50, 250, 1}, Star{-50, 50, 250, 1});
  Surface layer(kStarLayerWidth, kStarLayerHeight);
  field.Step(layer);
  EXPECT_EQ(field.At(0).z, 251);
  EXPECT_EQ(field.At(0).speed, 1);
  EXPECT_EQ(field.At(kStarCount - 1).speed, 1);
}

TEST(AboutStarsTest, StarBeyondReachOrTooDeepStartsAgain) {
  // A fresh star is x = 0, y = 0, z = 250 (three draws of 0.5).
  StarField field(Sequence({}));
  SetAll(field, Star{50, 0, 700, 1}, Star{0, 0, 20000, 1});
  Surface layer(kStarLayerWidth, kStarLayerHeight);
  field.Step(layer);
  // Its old dot (339, 95) was beyond reach: started again after the speed was taken.
  EXPECT_EQ(field.At(0).x, 0);
  EXPECT_EQ(field.At(0).z, 250);
  EXPECT_EQ(field.At(0).speed, 1);
  // Too deep: started again before the speed is taken from the new depth (5 * 250 / 32).
  const Star& deep = field.At(kStarCount - 1);
  EXPECT_EQ(deep.z, 250);
  EXPECT_EQ(deep.speed, 39);
}

TEST(AboutStarsTest, DotsOutsideTheLayerAreSkipped) {
  StarField field(Sequence({}));
  // Both stars' old dots lie inside; their next dots fall at (328, 95), one column past the
  // right edge, and at (164, 186), four rows below the layer.
  SetAll(field, Star{50, 0, 566, 1}, Star{0, 50, 314, 1});
  Surface layer(kStarLayerWidth, kStarLayerHeight, kMarker);
  field.Step(layer);
  ASSERT_EQ(StarField::ScreenPoint(field.At(0), field.At(0).z + field.At(0).speed),
            (Point{328, 95}));
  const Star& low = field.At(kStarCount - 1);
  ASSERT_EQ(StarField::ScreenPoint(low, low.z + low.speed), (Point{164, 186}));
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) {
      bool oldDot = (x == 306 && y == 95) || (x == 164 && y == 173);
      ASSERT_EQ(layer.GetPixel(x, y), oldDot ? kBlack : kMarker) << x << "," << y;
    }
}

}  // namespace
}  // namespace sx::about
