// The main window shows the engine's read-outs at their panel places, and only in the views
// that show the control panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/program.h"
#include "engine/option_rows.h"
#include "engine/shared_state.h"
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
    render::View view;
    bool shown;
  };
  const Case cases[] = {{render::View::kFull, true},
                        {render::View::kCentral, true},
                        {render::View::kSurface, false},
                        {render::View::kSmall, false}};
  for (const Case& c : cases) {
    central.SwitchView(c.view);
    const Surface& canvas = central.Window().Canvas();
    const std::vector<Color> before = PixelsOf(canvas);
    Surface expected = canvas;
    central.ShowPosition({79, 1, 18});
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
              << render::ToNumber(c.view) << " " << x << "," << y;
      EXPECT_TRUE(ChangedIn(before, canvas, layout::position::kArea, barTop))
          << render::ToNumber(c.view);
      EXPECT_TRUE(ChangedIn(
          before, canvas,
          layout::Area(layout::clocks::kTimeLeft.x, layout::clocks::kTimeLeft.y, 28, 5), barTop))
          << render::ToNumber(c.view);
    } else {
      EXPECT_EQ(PixelsOf(canvas), before) << render::ToNumber(c.view);
    }
  }
}

// RECOVER's "SECTORS LEFT TO HAVE FULL DISK" as drawn between operations (the disk button, a
// mode switch) counts what a save would read: after a FAT that could not be read in either
// copy, every transfer, whatever JUMP says.
TEST(WindowReadouts, SectorsLeftBetweenOperationsKnowTheFatIsUnreadable) {
  const std::filesystem::path plan =
      std::filesystem::temp_directory_path() / ("sectorix-fat-plan-" + std::to_string(getpid()));
  std::ofstream(plan) << "bad 2\nbad 11\n";  // FAT sector 1 in both copies
  platform::HeadlessPlatform headless(0, {});
  headless.SetAutoAnswer(true);  // Yes to the second copy, OK to the warning
  Options options;
  options.demo = true;
  options.faultPlan = plan.string();
  Program program(headless, options);
  ASSERT_EQ(program.Start(), 0);
  Central& central = *program.central;
  const render::WindowState& s = program.state;
  ASSERT_TRUE(s.RecoverOptions[engine::recover_row::kJumpBad]);
  central.Dispatch(engine::Mode::kRecover, kModeSelect);
  central.DiskButton();
  std::filesystem::remove(plan);
  ASSERT_TRUE(program.engine.FatUnreadable);
  const int everyTransfer = engine::CountSectorsLeftToRead(s, false);
  ASSERT_NE(everyTransfer, engine::CountSectorsLeftToRead(s, true)) << "JUMP would change nothing";

  auto expectShown = [&](const char* when) {
    const Surface& canvas = central.Window().Canvas();
    Surface expected = canvas;
    const Point at = render::layout::recover::kSectorsLeft;
    const int barTop = render::BarTop(s.CurrentView);
    render::DrawSegmentNumber(expected, at.x, at.y + barTop, everyTransfer, 4);
    for (int y = at.y + barTop; y < at.y + barTop + 12; ++y)
      for (int x = at.x; x < at.x + 32; ++x)
        ASSERT_EQ(canvas.GetPixel(x, y), expected.GetPixel(x, y)) << when << " " << x << "," << y;
  };
  expectShown("after the disk button");
  central.Dispatch(engine::Mode::kScan, kModeSelect);
  central.Dispatch(engine::Mode::kRecover, kModeSelect);
  expectShown("after a mode switch");
}

}  // namespace
}  // namespace sx::mainwindow
