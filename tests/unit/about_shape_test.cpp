#include <gtest/gtest.h>

#include "about/about_pictures.h"
#include "about/mask_region.h"

namespace sx::about {
namespace {

constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kBlack = Rgb(0, 0, 0);

TEST(AboutShapeTest, WindowShapeFollowsTheOutlinePicture) {
  Region shape = ClientShape(DrawAboutOutlineMask(), kWhite);
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {
      {164, 120, true},                      // the middle of the star field
      {0, 0, false},                         // a rounded top corner is cut away
      {327, 0, false},   {2, 48, false},     // the left side's notch
      {325, 48, false},  {2, 100, true},     // below the notch the side is whole
      {0, 233, true},                        // the lower part is one rectangle
      {327, 233, true},  {328, 233, false},  // nothing beyond the client area
      {100, 234, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shape.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(AboutShapeTest, WhiteTopLeavesOnlyTheLowerRectangle) {
  Surface mask(328, 234, kBlack);
  mask.FillRect(Rect{0, 0, 328, kShapedRows}, kWhite);
  Region region = BuildMaskRegion(mask, kWhite);
  ASSERT_EQ(region.Rects().size(), 1u);
  EXPECT_EQ(region.Rects()[0], (Rect{1, 90, 329, 235}));
}

TEST(AboutShapeTest, EachRunOfARowIsOneRectangleOnePixelIn) {
  constexpr int kWidth = 10;
  Surface mask(kWidth, 234, kWhite);
  mask.FillRect(Rect{3, 0, 6, 1}, kBlack);       // columns 3..5 of row 0
  mask.FillRect(Rect{8, 0, kWidth, 1}, kBlack);  // a run reaching the last column
  Region region = BuildMaskRegion(mask, kWhite);
  std::vector<Rect> expected = {Rect{1, 90, kWidth + 1, 235}, Rect{4, 1, 7, 2},
                                Rect{9, 1, kWidth + 1, 2}};
  EXPECT_EQ(region.Rects(), expected);
}

}  // namespace
}  // namespace sx::about
