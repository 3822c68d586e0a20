#include <gtest/gtest.h>

#include <vector>

#include "render/bevel.h"
#include "render/map_colors.h"
#include "render/option_panels.h"
#include "render/views.h"
#include "render/whole_window.h"
#include "resources/skin.h"
#include "resources/skin_palette.h"

namespace sx::render {
namespace {

constexpr Color kLampLit = 0x8FFACF;
constexpr Color kLampDark = 0x000000;
constexpr Color kCellOutline = *TestColor(engine::SectorTestCode::kNotTested);  // an empty cell
constexpr Color kUnset = 0xFF00FF;

const resources::Skin& TheSkin() {
  static const resources::Skin skin;
  return skin;
}

Surface WholeWindow(const render::WindowState& state) {
  Size size = ClientSize(state.CurrentView);
  Surface s(size.width, size.height, kUnset);
  DrawWholeWindow(s, state, TheSkin());
  return s;
}

Region RegionOf(View view) {
  return BuildWindowRegion(TheSkin().CentralPics(resources::central::kMask), view,
                           kWhiteTransparent);
}

TEST(Views, ClientSizesAndBarTops) {
  EXPECT_EQ(ClientSize(View::kCentral), (Size{572, 153}));
  EXPECT_EQ(ClientSize(View::kSurface), (Size{572, 310}));
  EXPECT_EQ(ClientSize(View::kSmall), (Size{572, 58}));
  EXPECT_EQ(ClientSize(View::kFull), (Size{572, 405}));
  EXPECT_EQ(ClientSize(static_cast<View>(4)), (Size{}));
  EXPECT_EQ(BarTop(View::kCentral), 32);
  EXPECT_EQ(BarTop(View::kFull), 284);
  EXPECT_TRUE(RegionOf(static_cast<View>(-1)).Empty());
}

TEST(Views, EmptyMapsPutCellsWhereTheMapDrawsThem) {
  Surface surface(572, 284, kUnset), strip(572, 32, kUnset);
  PaintTopBackground(surface, TheSkin(), View::kFull, disk::kGeometry1440);
  PaintTopBackground(strip, TheSkin(), View::kCentral, disk::kGeometry1440);
  // Cell of (79, 1, 18): outline from (560, 266) to (565, 271), free inside.
  EXPECT_EQ(surface.GetPixel(560, 266), kCellOutline);
  EXPECT_EQ(surface.GetPixel(565, 271), kCellOutline);
  EXPECT_EQ(surface.GetPixel(561, 267), 0x043634u);
  EXPECT_NE(surface.GetPixel(566, 271), kCellOutline);
  // Strip cell of (5, 1) starts at (42, 24).
  EXPECT_EQ(strip.GetPixel(42, 24), kCellOutline);
  EXPECT_EQ(strip.GetPixel(43, 25), 0x043634u);
  EXPECT_NE(strip.GetPixel(41, 23), kCellOutline);
  Surface untouched(10, 10, kUnset);
  PaintTopBackground(untouched, TheSkin(), static_cast<View>(7), disk::kGeometry1440);
  EXPECT_EQ(untouched.GetPixel(0, 0), kUnset);
}

// A disk of 9 sectors a side has no cells for sectors 10 to 18: they are the map's background,
// while its own cells, the rulers and the 1.44 MB disk's whole map stay the skin's picture.
TEST(Views, EmptyMapOfA720KbDiskShowsSectorsTenToEighteenAsNotOnTheDisk) {
  const disk::Geometry disk720{80, 2, 9, 512};
  struct Case {
    View view;
    const disk::Geometry& disk;
    int height;
    int skinPicture;
  };
  const Case cases[] = {
      {View::kFull, disk720, 284, resources::central::kSurface},
      {View::kSurface, disk720, 284, resources::central::kSurface},
      {View::kFull, disk::kGeometry1440, 284, resources::central::kSurface},
      {View::kCentral, disk720, 32, resources::central::kStrip},
      {View::kSmall, disk720, 32, resources::central::kStrip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToNumber(c.view) << ", " << c.disk.sectorsPerSide);
    Surface map(572, c.height, kUnset);
    PaintTopBackground(map, TheSkin(), c.view, c.disk);
    const Surface& picture = TheSkin().CentralPics(c.skinPicture);
    // The map's background: the column between the first two tracks' cells.
    const Color background =
        TheSkin()
            .CentralPics(resources::central::kSurface)
            .GetPixel(map_cell::Left(0) + map_cell::kSize, map_cell::Top(0, 1));
    const bool perSector = c.height == 284;
    int absent = 0, differing = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < 572; ++x) {
        const int track = (x - map_cell::kLeftBase) / map_cell::kPitch;
        const int head = y >= map_cell::Top(1, 1) ? 1 : 0;
        const int sector = (y - map_cell::Top(head, 1)) / map_cell::kPitch + 1;
        const bool inCell = perSector && x >= map_cell::Left(0) && track < 80 &&
                            (x - map_cell::kLeftBase) % map_cell::kPitch < map_cell::kSize &&
                            y >= map_cell::Top(head, 1) && sector <= 18 &&
                            (y - map_cell::Top(head, 1)) % map_cell::kPitch < map_cell::kSize;
        if (inCell && sector > c.disk.sectorsPerSide) {
          ++absent;
          if (map.GetPixel(x, y) != background) ++differing;
        } else if (map.GetPixel(x, y) != picture.GetPixel(x, y)) {
          ++differing;
        }
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(absent, perSector ? 80 * 2 * (18 - c.disk.sectorsPerSide) * 36 : 0);
  }
  EXPECT_TRUE(CellOnDisk(disk720, 79, 1, 9));
  EXPECT_FALSE(CellOnDisk(disk720, 79, 1, 10));
  EXPECT_FALSE(CellOnDisk(disk720, 80, 0, 1));
  EXPECT_FALSE(CellOnDisk(disk720, 0, 0, 0));
  EXPECT_TRUE(CellOnDisk(disk::kGeometry1440, 0, 1, 18));
}

TEST(Views, PanelViewsCutFramesAndNotches) {
  for (View view : {View::kCentral, View::kFull}) {
    const int shift = view == View::kCentral ? 252 : 0;
    const Region r = RegionOf(view);
    auto in = [&](int maskX, int maskRow) { return r.Contains(maskX + 1, maskRow + 1 - shift); };
    EXPECT_FALSE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(1, 1));
    EXPECT_TRUE(r.Contains(572, view == View::kCentral ? 32 : 284));
    EXPECT_FALSE(r.Contains(573, 10));
    EXPECT_FALSE(in(100, 340)) << ToNumber(view);  // left of the left plate
    EXPECT_TRUE(in(150, 340)) << ToNumber(view);   // the left plate
    EXPECT_TRUE(in(253, 345)) << ToNumber(view);   // the bridge
    EXPECT_FALSE(in(253, 320)) << ToNumber(view);  // the frame above the bridge
    EXPECT_FALSE(in(324, 370)) << ToNumber(view);  // the right frame below its bridge
    EXPECT_FALSE(in(150, 395)) << ToNumber(view);  // the left notch
    EXPECT_TRUE(in(120, 395)) << ToNumber(view);
    EXPECT_FALSE(in(420, 404)) << ToNumber(view);  // the right notch
    EXPECT_TRUE(in(500, 404)) << ToNumber(view);
    EXPECT_FALSE(in(10, 405)) << ToNumber(view);  // below the panel
  }
}

TEST(Views, BarOnlyViewsEndWithMaskRow309) {
  for (View view : {View::kSurface, View::kSmall}) {
    const int shift = view == View::kSmall ? 252 : 0;
    const Region r = RegionOf(view);
    auto in = [&](int maskX, int maskRow) { return r.Contains(maskX + 1, maskRow + 1 - shift); };
    EXPECT_TRUE(in(50, 309)) << ToNumber(view);
    EXPECT_FALSE(in(50, 310)) << ToNumber(view);
    EXPECT_FALSE(in(98, 307)) << ToNumber(view);  // top of the left frame, widest at 98..256
    EXPECT_TRUE(in(97, 307)) << ToNumber(view);
    EXPECT_FALSE(in(473, 306)) << ToNumber(view);
    EXPECT_TRUE(in(474, 306)) << ToNumber(view);
    EXPECT_TRUE(in(150, 305)) << ToNumber(view);
  }
  EXPECT_EQ(ClientShape(Region(Rect{1, 1, 573, 33})).Bounds(), (Rect{0, 0, 572, 32}));
}

TEST(Views, FullViewAtStart) {
  render::WindowState state;  // SCAN, selector 1, FULL VIEW
  Surface s = WholeWindow(state);
  // Slot lamp 1 (MARK, off) spans (239, 319) to (241, 324); slot 2 (JUMP, on) is lit.
  EXPECT_EQ(s.GetPixel(239, 319), kLampDark);
  EXPECT_EQ(s.GetPixel(241, 324), kLampDark);
  EXPECT_EQ(s.GetPixel(240, 334), kLampLit);
  // Preset 3 is current: its mark at (143, 362) is lit, preset 1's at (143, 328) dark.
  EXPECT_EQ(s.GetPixel(145, 364), kLampLit);
  EXPECT_EQ(s.GetPixel(145, 330), kLampDark);
  // The SCAN tab is sunken with a lit triangle, the FORMAT tab raised.
  EXPECT_EQ(s.GetPixel(264, 312), kBevelShade0);
  EXPECT_EQ(s.GetPixel(269, 317), kLampLit);
  EXPECT_EQ(s.GetPixel(264, 330), kBevelShade3);
  EXPECT_EQ(s.GetPixel(269, 335), kLampDark);
  // The selector's rightmost cell carries the lit bar.
  EXPECT_EQ(s.GetPixel(100, 391), kLampLit);
  EXPECT_EQ(s.GetPixel(25, 391), kLampDark);
}

TEST(Views, FullViewFormatReadouts) {
  render::WindowState state;
  state.SelectedMode = engine::Mode::kFormat;
  state.SectorArea[100] = engine::SectorAreaCode::kMarkedBad;
  Surface s = WholeWindow(state);
  // Data sectors 2879 at (135, 284 + 57): the "2" has its top bar and no lower-right bar.
  EXPECT_EQ(s.GetPixel(137, 341), 0x54FAA4u);
  EXPECT_EQ(s.GetPixel(139, 347), 0x0B2322u);
  // Bad sectors 0001 at (135, 284 + 42): the last digit "1" has its upper-right bar only.
  EXPECT_EQ(s.GetPixel(153 + 4, 328), 0x54FAA4u);
  EXPECT_EQ(s.GetPixel(153 + 2, 326), 0x0B2322u);
  // Full format chosen, quick not.
  EXPECT_EQ(s.GetPixel(197, 330), kLampLit);
  EXPECT_EQ(s.GetPixel(197, 347), kLampDark);
}

TEST(Views, CentralViewPanelFollowsTheStrip) {
  render::WindowState state;
  state.CurrentView = render::View::kCentral;
  Surface s = WholeWindow(state);
  EXPECT_EQ(s.GetPixel(239, 67), kLampDark);
  EXPECT_EQ(s.GetPixel(241, 72), kLampDark);
  EXPECT_EQ(s.GetPixel(240, 82), kLampLit);
  EXPECT_EQ(s.GetPixel(42, 24), kCellOutline);  // strip cell (5, 1)
  EXPECT_EQ(s.GetPixel(145, 112), kLampLit);    // preset 3 mark at (143, 32 + 78)
}

TEST(Views, SurfaceViewHasNoPanel) {
  render::WindowState state;
  state.CurrentView = render::View::kSurface;
  Surface s = WholeWindow(state);
  EXPECT_EQ(s.GetPixel(173, 291), kBevelShade3);  // close button at (173, 284 + 7)
  EXPECT_EQ(s.GetPixel(560, 266), kCellOutline);
  Surface before = s;
  DrawScanOptions(s, TheSkin(), state);
  DrawRetryCount(s, state);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      ASSERT_EQ(s.GetPixel(x, y), before.GetPixel(x, y));
}

// Each view button shows its own view's icon, in every view: ink on the rows of the parts that
// view shows (the map, the bar, the panel), read down the icon's middle column.
TEST(Views, EachViewButtonShowsItsOwnViewsIcon) {
  struct Case {
    View button;
    int left;               // the button's left column
    std::vector<int> rows;  // icon rows 1..9 with ink
  };
  const Case cases[] = {
      {View::kCentral, 337, {2, 4, 6, 7, 8}},  // strip, bar, panel
      {View::kSurface, 354, {2, 3, 4, 5, 7}},  // surface, bar
      {View::kSmall, 371, {2, 4}},             // strip, bar
      {View::kFull, 388, {2, 3, 4, 6, 8}},     // surface, bar, panel
  };
  for (const View shown : kAllViews) {
    render::WindowState state;
    state.CurrentView = shown;
    const Surface s = WholeWindow(state);
    const int top = BarTop(shown) + 7;
    for (const Case& c : cases) {
      std::vector<int> inked;
      for (int row = 1; row <= 9; ++row)
        if (s.GetPixel(c.left + 5, top + row) == resources::palette::kLabel) inked.push_back(row);
      EXPECT_EQ(inked, c.rows) << "button of view " << ToNumber(c.button) << " in view "
                               << ToNumber(shown);
    }
  }
}

TEST(Views, SmallViewShowsStripAndBar) {
  render::WindowState state;
  state.CurrentView = render::View::kSmall;
  Surface s = WholeWindow(state);
  EXPECT_EQ(s.Height(), 58);
  EXPECT_EQ(s.GetPixel(173, 39), kBevelShade3);  // close button at (173, 32 + 7)
  EXPECT_EQ(s.GetPixel(42, 24), kCellOutline);
  const Region r = ClientShape(RegionOf(View::kSmall));
  EXPECT_FALSE(r.Contains(100, 55));  // mask row 307 of the left frame, moved up by 252
  EXPECT_TRUE(r.Contains(50, 55));
  EXPECT_FALSE(r.Contains(50, 58));
}

}  // namespace
}  // namespace sx::render
