// The main window shows the engine's read-outs at their panel places, and only in the views
// that show the control panel.
#include <gtest/gtest.h>

#include <vector>

#include "app/program.h"
#include "mainwindow/central.h"
#include "platform/headless/headless_platform.h"
#include "render/panel_layout.h"
#include "render/segment_digits.h"
#include "render/views.h"

namespace sx::mainwindow {
namespace {

std::vector<Color> PixelsOf(const Surface& s) {
  std::vector<Color> pixels;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      pixels.push_back(s.GetPixel(x, y));
  return pixels;
}

// True when a pixel inside `area` (panel coordinates) differs between the two pictures.
bool ChangedIn(const std::vector<Color>& before, const Surface& after, Rect area, int barTop) {
  for (int y = area.top + barTop; y < area.bottom + barTop; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (after.GetPixel(x, y) != before[static_cast<std::size_t>(y * after.Width() + x)])
        return true;
  return false;
}

TEST(WindowReadouts, ShownAtTheirPlacesOnlyInTheViewsWithTheControlPanel) {
  platform::HeadlessPlatform headless(0, {});
  Options options;
  options.demo = true;
  Program program(headless, options);
  ASSERT_EQ(program.Start(), 0);
  Central& central = *program.central;
  namespace layout = render::layout;
  struct Case {
    int view;
    bool shown;
  };
  const Case cases[] = {{engine::view::kFull, true},
                        {engine::view::kCentral, true},
                        {engine::view::kSurface, false},
                        {engine::view::kSmall, false}};
  for (const Case& c : cases) {
    central.SwitchView(c.view);
    const Surface& canvas = central.Window().Canvas();
    const std::vector<Color> before = PixelsOf(canvas);
    Surface expected = canvas;
    central.ShowPosition(79, 1, 18);
    central.ShowClocks(engine::Clocks{11 * 3600, 3599, 61, 3660});
    central.ShowSectorsLeft(2880);
    central.ShowReadsLeft(1234);
    if (c.shown) {
      const int barTop = render::BarTop(c.view);
      // The sector number of (79, 1, 18) as four seven-segment digits at its place.
      const Point number = layout::position::kNumber;
      render::DrawSegmentNumber(expected, number.x, number.y + barTop, 2880, 4);
      for (int y = number.y + barTop; y < number.y + barTop + 12; ++y)
        for (int x = number.x; x < number.x + 32; ++x)
          ASSERT_EQ(canvas.GetPixel(x, y), expected.GetPixel(x, y))
              << c.view << " " << x << "," << y;
      EXPECT_TRUE(ChangedIn(before, canvas, layout::position::kArea, barTop)) << c.view;
      EXPECT_TRUE(ChangedIn(
          before, canvas,
          layout::Area(layout::clocks::kTimeLeft.x, layout::clocks::kTimeLeft.y, 28, 5), barTop))
          << c.view;
    } else {
      EXPECT_EQ(PixelsOf(canvas), before) << c.view;
    }
  }
}

}  // namespace
}  // namespace sx::mainwindow
