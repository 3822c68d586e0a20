/*
 * Draws parts of the control panel into in-memory surfaces and checks the pixels, with no window
 * involved. Each surface starts in a marker colour, so a pixel still in that colour was not
 * painted. Text is checked by drawing the expected string with DrawBitmapText on a second surface
 * and comparing the two areas, while lamps and bevels are checked at single points. A WindowState
 * set up by the test supplies the mode, options and sector map, and one shared skin supplies the
 * artwork. The last test covers the clock and number readouts, including the views that have no
 * panel.
 */
#include <gtest/gtest.h>

#include "render/bar_buttons.h"
#include "render/bevel.h"
#include "render/bitmap_text.h"
#include "render/option_panels.h"
#include "render/panels.h"
#include "render/readouts.h"
#include "resources/skin.h"

namespace sx::render {
namespace {

// Has to differ from the colours the panel paints, or an untouched pixel could not be told from a
// painted one.
constexpr Color kUnset = 0xFF00FF;
constexpr Color kLampLit = 0x8FFACF;
// Top of the panel in the full view; panel y values are added to it.
constexpr int kY0 = 284;

// Built on the first call and then shared by the tests through a const reference.
const resources::Skin& TheSkin() {
  static const resources::Skin skin;
  return skin;
}

Surface FullViewSurface() {
  return Surface(572, 405, kUnset);
}

// The right and bottom edges are excluded, so Rect{127, y, 139, y + 5} covers 12 by 5 pixels.
bool SameArea(const Surface& a, const Surface& b, const Rect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

TEST(Panels, StepSelectorLightsOnlyTheChosenCell) {
  render::WindowState state;
  for (int step = 1; step <= 4; ++step) {
    state.SectorsPerRead = step;
    Surface s = FullViewSurface();
    DrawStepSelector(s, TheSkin(), state);
    for (int value = 1; value <= 4; ++value) {
      // The cells run from 4 down to 1: value 4 starts at x = 19 and value 1 at x = 94.
      const int left = 19 + 25 * (4 - value);
      const Color expected = value == step ? kLampLit : 0x000000u;
      EXPECT_EQ(s.GetPixel(left + 7, kY0 + 107), expected) << step << " " << value;
    }
    // Column 93 lies between cells 2 and 1. It must stay unpainted, so a cell is narrower than the
    // 25 pixel pitch.
    EXPECT_EQ(s.GetPixel(94 - 1, kY0 + 107), kUnset);
  }
}

// The percentage is cut, not rounded: 29 free of 2879 is 1.007 and shows 1, while 28 is 0.97 and
// shows 0. A sector marked bad leaves the free count but stays in dataSectors.
TEST(Panels, FreePercentageIsZeroPaddedToThreeDigits) {
  render::WindowState state;
  state.SelectedMode = engine::Mode::kFormat;
  SpaceCounts space;
  space.freePercent = 5;
  Surface s = FullViewSurface(), expected = FullViewSurface();
  DrawFormatReadouts(s, TheSkin(), state, space);
  DrawBitmapText(expected, TheSkin(), 127, kY0 + 79, "005", text_style::kDigits);
  EXPECT_TRUE(SameArea(s, expected, Rect{127, kY0 + 79, 139, kY0 + 84}));
  EXPECT_EQ(CountMapSpace(state).freePercent, 100);
  state.SectorArea.fill(engine::SectorAreaCode::kUsed);
  for (int n = 1; n <= 29; ++n)
    state.SectorArea[n] = engine::SectorAreaCode::kFree;
  EXPECT_EQ(CountMapSpace(state).freePercent, 1);
  state.SectorArea[29] = engine::SectorAreaCode::kMarkedBad;
  const SpaceCounts c = CountMapSpace(state);
  EXPECT_EQ(c.freePercent, 0);
  EXPECT_EQ(c.markedBad, 1);
  EXPECT_EQ(c.dataSectors, 2879);
  EXPECT_EQ(c.freeBytes, 28 * 512);
}

// The name is padded to 20 characters of 5 pixels, which fills x = 115 to 214. Without the
// padding, the end of the 18-character name would remain to the right of the 9 new ones.
TEST(Panels, ShorterFileNameCoversTheLongerOne) {
  render::WindowState state;
  state.SelectedMode = engine::Mode::kRecover;
  Surface s = FullViewSurface(), expected = FullViewSurface();
  state.SavedFileName = "A:\\LONGER-NAME.SAV";
  DrawRecoverOptions(s, TheSkin(), state, false);
  state.SavedFileName = "SCTRX.SAV";
  DrawRecoverOptions(s, TheSkin(), state, false);
  DrawBitmapText(expected, TheSkin(), 115, kY0 + 80, "SCTRX.SAV           ", text_style::kSmall);
  EXPECT_TRUE(SameArea(s, expected, Rect{115, kY0 + 80, 215, kY0 + 85}));
  // The first column past the field stays unpainted, so the padding does not run over.
  EXPECT_EQ(s.GetPixel(215, kY0 + 80), kUnset);
}

// kNone matches no tab, and the drawing calls must cope with it: the picture and the options leave
// the surface alone, while the four tabs are still drawn. Their tops are at panel y 28, 46, 64 and
// 82.
TEST(Panels, UnknownModeDrawsNoPictureAndAllTabsRaised) {
  render::WindowState state;
  state.SelectedMode = engine::Mode::kNone;
  Surface s = FullViewSurface();
  PaintModePicture(s, TheSkin(), state);
  DrawModeOptions(s, TheSkin(), state, false);
  EXPECT_EQ(s.GetPixel(105, kY0 + 27), kUnset);
  EXPECT_EQ(s.GetPixel(240, kY0 + 36), kUnset);
  DrawModeTabs(s, state);
  for (int i = 1; i <= 4; ++i) {
    const int t = kY0 + 28 + 18 * (i - 1);
    EXPECT_EQ(s.GetPixel(264, t), kBevelShade3) << i;
    EXPECT_EQ(s.GetPixel(269, t + 5), 0x000000u) << i;
  }
}

// The corners tell the looks apart: a sunken button has shade 0 at its top left and shade 3 at its
// bottom right, a raised one has shade 3 at the top left.
TEST(Panels, PressableItemsAndTheirLooks) {
  render::WindowState state;
  Surface s = FullViewSurface();
  DrawPanelButton(s, state, Bevel::kThinSunken, ItemFamily::kRecover,
                  6);  // INCREASE NUMBER OF RETRY
  EXPECT_EQ(s.GetPixel(149, kY0 + 65), kBevelShade0);
  EXPECT_EQ(s.GetPixel(159, kY0 + 70), kBevelShade3);
  DrawPanelButton(s, state, Bevel::kThinRaised, ItemFamily::kScan, 9);  // SCAN right button 3
  EXPECT_EQ(s.GetPixel(214, kY0 + 61), kBevelShade3);
  // A full copy, so that the two calls below can be shown to change no pixel anywhere.
  Surface before = s;
  DrawPanelButton(s, state, Bevel::kThinSunken, ItemFamily::kRecover, 9);  // no pressable rectangle
  DrawPanelButton(s, state, Bevel::kThinSunken, ItemFamily::kSelector, 1);
  EXPECT_TRUE(SameArea(s, before, s.Bounds()));
}

// Three byte figures are worked out or passed on: 40 * 512 = 20480, 17 * 512 = 8704 and 3 * 512 =
// 1536. The compared area spans all five rows, so the gaps between them must stay unpainted too.
TEST(Panels, EditCountsInDigitStyle) {
  render::WindowState state;
  state.SelectedMode = engine::Mode::kEdit;
  SpaceCounts space{3, 40, 17 * 512, 0};
  Surface s = FullViewSurface(), expected = FullViewSurface();
  DrawEditCounts(s, TheSkin(), state, space);
  DrawBitmapText(expected, TheSkin(), 181, kY0 + 47, "0040", text_style::kDigits);
  DrawBitmapText(expected, TheSkin(), 177, kY0 + 53, "0020480", text_style::kDigits);
  DrawBitmapText(expected, TheSkin(), 177, kY0 + 59, "0008704", text_style::kDigits);
  DrawBitmapText(expected, TheSkin(), 177, kY0 + 65, "0001536", text_style::kDigits);
  DrawBitmapText(expected, TheSkin(), 181, kY0 + 71, "0003", text_style::kDigits);
  EXPECT_TRUE(SameArea(s, expected, Rect{177, kY0 + 47, 205, kY0 + 76}));
}

TEST(Panels, BackgroundResetsTheClockAndGoCaptionNamesTheMode) {
  render::WindowState state;
  Surface s = FullViewSurface();
  // Any value other than -1 would do; it stands for a clock already on the panel, which the new
  // background covers.
  int clockShown = 1234;
  PaintPanelBackground(s, TheSkin(), render::View::kFull, clockShown);
  EXPECT_EQ(clockShown, -1);
  Surface before = s;
  DrawGoCaption(s, TheSkin(), state, 3);  // not open: nothing
  EXPECT_TRUE(SameArea(s, before, s.Bounds()));
  DrawGoFrame(s, TheSkin(), render::View::kFull, 0);
  DrawGoCaption(s, TheSkin(), state, 0);
  // The copy is taken after the caption was drawn. Drawing "SCAN" over it again must change
  // nothing in the area, which holds if the caption is already that text at that place.
  Surface expected = s;
  DrawBitmapText(expected, TheSkin(), 280, kY0 + 12, "SCAN", text_style::kTall);
  EXPECT_TRUE(SameArea(s, expected, Rect{273, kY0 + 12, 308, kY0 + 20}));
  state.ActiveOperation = engine::Mode::kScan;
  DrawGoCaption(s, TheSkin(), state, 0);
  EXPECT_EQ(s.GetPixel(280, kY0 + 12), 0xFF0000u);  // "STOP" in the red face
}

}  // namespace
}  // namespace sx::render

namespace sx::render {
namespace {

// 70 seconds make 00:01:10. The area is 28 pixels wide: six digits of 4 pixels, and the two colons
// share the other 4.
TEST(PanelReadouts, ClocksInDigitStyleAndNothingWithoutThePanel) {
  Surface s(572, 405, kUnset), expected(572, 405, kUnset);
  DrawPanelHms(s, TheSkin(), render::View::kFull, 431, 43, 70);
  DrawBitmapText(expected, TheSkin(), 431, kY0 + 43, "00:01:10", text_style::kDigits);
  EXPECT_TRUE(SameArea(s, expected, Rect{431, kY0 + 43, 459, kY0 + 48}));
  EXPECT_NE(s.GetPixel(431 + 24 + 1, kY0 + 45), kUnset);  // the last "0" was drawn
  DrawPanelNumber(s, render::View::kFull, 538, 61, 2880, 4);
  EXPECT_EQ(s.GetPixel(540, kY0 + 61), 0x54FAA4u);  // "2" top bar
  Surface hidden(572, 310, kUnset);
  DrawPanelHms(hidden, TheSkin(), render::View::kSurface, 431, 43, 70);
  DrawPanelNumber(hidden, render::View::kSmall, 538, 61, 2880, 4);
  // The whole surface is searched because a stray readout could land anywhere, and ASSERT stops at
  // the first painted pixel.
  for (int y = 0; y < hidden.Height(); ++y)
    for (int x = 0; x < hidden.Width(); ++x)
      ASSERT_EQ(hidden.GetPixel(x, y), kUnset);
}

}  // namespace
}  // namespace sx::render
