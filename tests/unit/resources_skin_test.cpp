#include <gtest/gtest.h>

#include "render/glyph_face.h"
#include "resources/skin.h"
#include "resources/window_mask.h"

namespace sx::resources {
namespace {

constexpr Color kGround = 0x082121;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kLampLit = 0x8FFACF;

const Skin& TheSkin() {
  static const Skin skin;
  return skin;
}

TEST(ResourcesSkin, PictureSizes) {
  const Skin& k = TheSkin();
  struct Case {
    const Surface& picture;
    int width, height;
  };
  const Case cases[] = {
      {k.Picture(101), 47, 11},     {k.Picture(102), 47, 11},     {k.Picture(103), 11, 11},
      {k.Picture(110), 11, 11},     {k.Picture(111), 14, 3},      {k.Picture(112), 14, 13},
      {k.Picture(113), 14, 13},     {k.Picture(114), 572, 26},    {k.Picture(115), 6, 6},
      {k.Picture(116), 6, 6},       {k.Picture(201), 57, 17},     {k.Picture(206), 57, 17},
      {k.CentralPics(0), 572, 121}, {k.CentralPics(1), 572, 405}, {k.CentralPics(2), 572, 284},
      {k.CentralPics(3), 572, 32},  {k.CentralPics(4), 145, 68},  {k.CentralPics(7), 145, 68},
      {k.Letters(0), 295, 8},       {k.Letters(1), 296, 5},       {k.Numbers(), 40, 5},
      {k.SliderStrip(), 565, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.picture.Width(), c.width);
    EXPECT_EQ(c.picture.Height(), c.height);
  }
  EXPECT_EQ(k.Picture(117).Width(), 0);
  EXPECT_EQ(k.Picture(200).Width(), 0);
  EXPECT_EQ(k.CentralPics(8).Width(), 0);
}

TEST(ResourcesSkin, StripsHoldTheirGlyphsOnTheGround) {
  const Skin& k = TheSkin();
  // Letters(0) is the built-in tall face: "Q" (cell 49) has its descender in row 7, column 4.
  EXPECT_EQ(k.Letters(0).GetPixel(('Q' - 32) * 5 + 3, 7), 0x53D5BBu);
  EXPECT_EQ(k.Letters(0).GetPixel(('Q' - 32) * 5 + 4, 3), kGround);  // the gap column
  // Letters(1): the small "T" has its bar across the top; the space cell is bare.
  EXPECT_EQ(k.Letters(1).GetPixel(('T' - 32) * 5 + 0, 0), 0x21A58Cu);
  EXPECT_EQ(k.Letters(1).GetPixel(('T' - 32) * 5 + 0, 2), kGround);
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(k.Letters(1).GetPixel(x, 2), kGround);
  // Numbers: "1" (cell 1) has its stem in column 1, "0" a hole in the middle.
  EXPECT_EQ(k.Numbers().GetPixel(4 + 1, 2), 0x54FAA4u);
  EXPECT_EQ(k.Numbers().GetPixel(0 + 1, 2), kGround);
  EXPECT_EQ(k.Numbers().GetPixel(3, 2), kGround);  // each cell's spacing column
}

TEST(ResourcesSkin, LampsAreRoundAndLitOrDark) {
  const Surface& dark = TheSkin().Picture(115);
  const Surface& lit = TheSkin().Picture(116);
  EXPECT_EQ(lit.GetPixel(2, 3), kLampLit);
  EXPECT_EQ(dark.GetPixel(2, 3), 0x000000u);
  EXPECT_NE(lit.GetPixel(0, 0), kLampLit);  // rounded corner
  EXPECT_EQ(lit.GetPixel(0, 0), dark.GetPixel(0, 0));
  EXPECT_EQ(TheSkin().Picture(111).GetPixel(7, 1), kLampLit);
}

TEST(ResourcesSkin, BarButtonsAreBevelledAndBrighterWhenLit) {
  const Skin& k = TheSkin();
  EXPECT_EQ(k.Picture(101).GetPixel(0, 0), 0xF4F6F4u);
  EXPECT_EQ(k.Picture(101).GetPixel(46, 10), 0x444644u);
  // The caption "CLOSE" starts at x 11: the C's stem at row 2 of the glyph.
  EXPECT_EQ(k.Picture(101).GetPixel(11, 5), 0x21A58Cu);
  EXPECT_EQ(k.Picture(102).GetPixel(11, 5), 0x8FFACFu);
  // Disk: grey shutter with its dark window at the top, a label below.
  EXPECT_EQ(k.Picture(112).GetPixel(5, 1), 0x949294u);
  EXPECT_EQ(k.Picture(112).GetPixel(7, 2), 0x444644u);
  EXPECT_NE(k.Picture(112).GetPixel(6, 10), k.Picture(113).GetPixel(6, 10));
  // View buttons: FULL VIEW's icon shows the panel, SURFACE VIEW's does not.
  EXPECT_EQ(k.Picture(109).GetPixel(5, 9 - 1), 0x21A58Cu);
  EXPECT_NE(k.Picture(105).GetPixel(5, 8), 0x21A58Cu);
  EXPECT_EQ(k.Picture(110).GetPixel(5, 2), 0x8FFACFu);
}

TEST(ResourcesSkin, GoFramesOpenFromClosedToFullyOpen) {
  const Skin& k = TheSkin();
  auto opening = [&](int number) {
    int open = 0;
    for (int x = 2; x < 55; ++x)
      if (k.Picture(number).GetPixel(x, 3) == kGround) ++open;
    return open;
  };
  EXPECT_EQ(opening(201), 0);
  EXPECT_EQ(opening(206), 53);
  for (int n = 201; n < 206; ++n)
    EXPECT_LT(opening(n), opening(n + 1)) << n;
  // The closed button says GO on its doors; the open one shows the bare caption field.
  EXPECT_EQ(k.Picture(201).GetPixel(23, 5), 0x8FFACFu);
  EXPECT_EQ(k.Picture(206).GetPixel(28, 8), kGround);
  EXPECT_EQ(k.Picture(206).GetPixel(0, 0), 0xF4F6F4u);
}

TEST(ResourcesSkin, MaskCutsFramesAndNotchesOnly) {
  const Surface& m = TheSkin().CentralPics(1);
  EXPECT_EQ(m.GetPixel(300, 100), 0x000000u);
  EXPECT_EQ(m.GetPixel(10, 300), 0x000000u);
  EXPECT_EQ(m.GetPixel(100, 340), kWhite);  // frame of the left plate
  EXPECT_EQ(m.GetPixel(150, 340), 0x000000u);
  EXPECT_EQ(m.GetPixel(254, 345), 0x000000u);  // bridge
  EXPECT_EQ(m.GetPixel(324, 320), kWhite);
  EXPECT_EQ(m.GetPixel(130, 404), kWhite);  // notch
  int whiteAbove306 = 0;
  for (int y = 284; y < 306; ++y)
    for (int x = 0; x < 572; ++x)
      whiteAbove306 += m.GetPixel(x, y) == kWhite;
  EXPECT_EQ(whiteAbove306, 0);
}

TEST(ResourcesSkin, BarAndPanelPictures) {
  const Skin& k = TheSkin();
  const Surface& panel = k.CentralPics(0);
  // The bar alone is the bar rows of the whole picture.
  for (int x = 0; x < 572; x += 13)
    for (int y = 0; y < 26; ++y)
      ASSERT_EQ(k.Picture(114).GetPixel(x, y), panel.GetPixel(x, y));
  // The hint line is an empty row of strip ground; the selector cells start black.
  EXPECT_EQ(panel.GetPixel(187, 106), kGround);
  EXPECT_EQ(panel.GetPixel(386, 113), kGround);
  EXPECT_EQ(panel.GetPixel(19, 106), 0x000000u);
  // Tabs raised, with black triangles; the clock face is the hands' erase colour.
  EXPECT_EQ(panel.GetPixel(264, 28), 0xF4F6F4u);
  EXPECT_EQ(panel.GetPixel(269, 33), 0x000000u);
  // Tab captions in the tall face: the "S" of SCAN starts at (279, 33), the "E" of EDIT at
  // (279, 87).
  EXPECT_EQ(panel.GetPixel(279, 33), 0x53D5BBu);
  EXPECT_EQ(panel.GetPixel(279, 87 + 6), 0x53D5BBu);
  EXPECT_NE(panel.GetPixel(280, 87 + 1), 0x53D5BBu);
  EXPECT_EQ(panel.GetPixel(398 + 5, 60 + 3), 0x0B2322u);
  // The position read-out shows unlit segments.
  EXPECT_EQ(panel.GetPixel(538 + 2, 61), 0x0B2322u);
}

TEST(ResourcesSkin, ModePicturesHaveSlotLampsAndLampHoles) {
  const Skin& k = TheSkin();
  // Slot 1 of every picture at panel (239, 35), that is (134, 8) in the picture.
  for (int i : {4, 5, 6, 7}) {
    EXPECT_EQ(k.CentralPics(i).GetPixel(134, 8), 0x000000u) << i;
    EXPECT_EQ(k.CentralPics(i).GetPixel(0, 0), 0x3C7E76u) << i;  // raised plate edge
  }
  // Lamp holes where the marks go: SCAN preset 1 at panel (143, 44), EDIT option 1 at (115, 40).
  EXPECT_EQ(k.CentralPics(4).GetPixel(143 - 105 + 2, 44 - 27 + 2), 0x000000u);
  EXPECT_EQ(k.CentralPics(7).GetPixel(115 - 105 + 2, 40 - 27 + 2), 0x000000u);
  // FORMAT's digit windows show unlit segments at (135, 42).
  EXPECT_EQ(k.CentralPics(5).GetPixel(135 - 105 + 2, 42 - 27), 0x0B2322u);
  // RECOVER's file-name window is strip ground.
  EXPECT_EQ(k.CentralPics(6).GetPixel(115 - 105, 80 - 27), kGround);
}

TEST(ResourcesSkin, MapsAndSlider) {
  const Skin& k = TheSkin();
  EXPECT_EQ(k.CentralPics(2).GetPixel(7, 17), 0x040204u);     // cell (0, 0, 1)
  EXPECT_EQ(k.CentralPics(2).GetPixel(560, 147), 0x040204u);  // cell (79, 1, 1)
  EXPECT_EQ(k.CentralPics(3).GetPixel(560, 24), 0x040204u);   // strip cell (79, 1)
  // The slider strip has a long notch under track 0 and a short one under track 1.
  EXPECT_EQ(k.SliderStrip().GetPixel(5, 1), 0x21A58Cu);
  EXPECT_NE(k.SliderStrip().GetPixel(12, 1), 0x21A58Cu);
  EXPECT_NE(k.SliderStrip().GetPixel(12, 7), k.SliderStrip().GetPixel(9, 7));
}

}  // namespace
}  // namespace sx::resources
