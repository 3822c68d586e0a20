// The main window's controls as the pointer meets them: the slider's tool tips, a press on the
// slider's strip, and a view button clicked with the pointer resting on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "mainwindow/central.h"
#include "support/about_fake_platform.h"
#include "support/binary_runner.h"

namespace sx::testing {
namespace {

std::vector<std::string> ToolTipLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("tooltip ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST(WindowControls, SliderAndCursorsShowTheirToolTips) {
  TempDir dir;
  // The start cursor stands on track 1 (x 4..13), the end cursor on track 80 (x 557..566).
  dir.Write("s.txt",
            "move 300 12\nmove 310 12\nmove 8 10\nmove 560 10\nmove 300 100\nmove 300 12\n"
            "press 300 12\nmove 305 12\nrelease 305 12\n");
  RunResult r = RunSectorix({"--demo", "--script", "s.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> expected = {
      "tooltip \"Start & End Position\"", "tooltip \"Test start track \"",
      "tooltip \"Test end track\"", "tooltip \"Start & End Position\""};
  EXPECT_EQ(ToolTipLines(r.out), expected) << r.out;
}

// The pixels of `area` of a PNG, as ImageMagick reads them.
std::string PixelsOf(const std::string& png, const Rect& area) {
  std::string command = "convert '" + png + "' -crop " + std::to_string(area.Width()) + "x" +
                        std::to_string(area.Height()) + "+" + std::to_string(area.left) + "+" +
                        std::to_string(area.top) + " rgb:- 2>/dev/null";
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

TEST(WindowControls, ViewButtonClickedUnderThePointerStaysLit) {
  TempDir dir;
  // FULL VIEW's own button (388..398 x 291..301); clicking it repaints the whole window.
  dir.Write("s.txt",
            "screenshot unlit.png\nmove 393 296\nwait 100\nscreenshot lit.png\n"
            "click 393 296\nwait 100\nscreenshot after.png\nmove 300 200\nwait 100\n"
            "screenshot left.png\n");
  RunResult r = RunSectorix({"--demo", "--script", "s.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Rect button = Rect::FromSize(388, 291, 11, 11);
  const std::string unlit = PixelsOf(dir.File("unlit.png"), button);
  const std::string lit = PixelsOf(dir.File("lit.png"), button);
  ASSERT_EQ(unlit.size(), 11u * 11u * 3u);
  ASSERT_NE(lit, unlit);
  EXPECT_TRUE(PixelsOf(dir.File("after.png"), button) == lit) << "drawn unlit after the click";
  EXPECT_TRUE(PixelsOf(dir.File("left.png"), button) == unlit) << "still lit after leaving";
}

// The demo started in its window on a fake platform, the drive at full speed; no program and no
// window when it did not start.
struct DemoWindow {
  static std::unique_ptr<Program> Start(AboutFakePlatform& platform) {
    Options options;
    options.demo = true;
    options.speed = 0;
    auto program = std::make_unique<Program>(platform, options);
    if (program->Start() != 0) return nullptr;
    return program;
  }

  AboutFakePlatform platform;
  std::unique_ptr<Program> program = Start(platform);
  AboutFakeWindow* window =
      program && !platform.Windows().empty() ? platform.Windows().front() : nullptr;
};

// Each view button switches to the view whose name its hint gives, whatever the view it is
// clicked in; clicked in the view it shows, the view stays.
TEST(WindowControls, EachViewButtonSwitchesToItsOwnView) {
  DemoWindow demo;
  ASSERT_TRUE(demo.program && demo.window);
  Program& program = *demo.program;
  AboutFakeWindow& window = *demo.window;
  struct Case {
    int x;  // the button's middle, client x; it sits 10 rows below the bar top
    render::View view;
    int clientHeight;
  };
  const Case cases[] = {
      {342, render::View::kCentral, 153},
      {359, render::View::kSurface, 310},
      {376, render::View::kSmall, 58},
      {393, render::View::kFull, 405},
  };
  for (const render::View from : render::kAllViews) {
    for (const Case& c : cases) {
      program.central->SwitchView(from);
      const int y = render::BarTop(from) + 10;
      window.Handler().OnMouseDown(platform::MouseButton::Left, c.x, y);
      window.Handler().OnMouseUp(platform::MouseButton::Left, c.x, y);
      EXPECT_EQ(program.state.CurrentView, c.view)
          << "button at " << c.x << " clicked in view " << render::ToNumber(from);
      EXPECT_EQ(window.Canvas().Height(), c.clientHeight) << c.x;
    }
  }
}

// A press on the slider's strip is the slider's, wherever the cursors stand; a press on a
// free spot of the window moves the window.
TEST(WindowControls, PressOnTheSliderStripDoesNotMoveTheWindow) {
  DemoWindow demo;
  ASSERT_TRUE(demo.program && demo.window);
  Program& program = *demo.program;
  AboutFakeWindow& window = *demo.window;
  struct Case {
    Point at;
    bool moves;
  };
  const Case cases[] = {
      {{300, 12}, false},  // between the cursors
      {{14, 15}, false},   // the strip right of and below the start cursor's image
      {{568, 16}, false},  // the strip's last pixel, beside the end cursor's image
      {{300, 20}, true},   // the top of the sector map under the strip
      {{2, 12}, true},     // left of the strip
  };
  for (const Case& c : cases) {
    const int before = window.SystemMoves();
    window.Handler().OnMouseDown(platform::MouseButton::Left, c.at.x, c.at.y);
    window.Handler().OnMouseUp(platform::MouseButton::Left, c.at.x, c.at.y);
    EXPECT_EQ(window.SystemMoves() - before, c.moves ? 1 : 0) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(program.central->StartPosition(), 1);
  EXPECT_EQ(program.central->EndPosition(), 80);
}

}  // namespace
}  // namespace sx::testing
