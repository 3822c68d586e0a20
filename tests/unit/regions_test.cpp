// Region codes under client points: the press classifier, the hover classifier and the hint text
// named there, per view and selected mode.
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/hints.h"
#include "mainwindow/regions.h"

namespace sx::mainwindow {
namespace {

using F = ItemFamily;
using M = engine::Mode;
constexpr render::View kFull = render::View::kFull, kCentral = render::View::kCentral,
                       kSurface = render::View::kSurface, kSmall = render::View::kSmall;
constexpr int kFullBar = 284, kCentralBar = 32;

struct RegionCase {
  int x, y;  // client pixels
  render::View view;
  engine::Mode mode;
  RegionCode press;
  RegionCode hover;
  const char* hint;  // "" when the hover region has no text
};

// y values are written as bar top + panel row.
// clang-format off
const RegionCase kCases[] = {
    // SCAN: preset buttons are pressed inside their hover boxes; edges are half-open.
    {117, kFullBar + 43, kFull, M::kScan, {F::kScan, 1}, {F::kScan, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {151, kFullBar + 50, kFull, M::kScan, {F::kScan, 1}, {F::kScan, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {152, kFullBar + 43, kFull, M::kScan, {}, {F::kScan, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {114, kFullBar + 74, kFull, M::kScan, {}, {F::kScan, 3}, "SCAN DISK WITH USER DEFINED OPTIONS "},
    {178, kFullBar + 51, kFull, M::kScan, {F::kScan, 4}, {F::kScan, 4}, "PERFORM READ OPERATION"},
    {175, kFullBar + 65, kFull, M::kScan, {F::kScan, 5}, {F::kScan, 5}, "PERFORM WRITE AND READ OPERATION"},
    {195, kFullBar + 68, kFull, M::kScan, {F::kScan, 6}, {F::kScan, 6}, "PERFORM DISK VERIFY OPERATION"},
    {214, kFullBar + 31, kFull, M::kScan, {F::kScan, 7}, {F::kScan, 7}, "MARK BAD SECTORS WHEN BAD SECTOR FOUND"},
    {245, kFullBar + 90, kFull, M::kScan, {F::kScan, 10}, {F::kScan, 10}, "COPY GOOD SECTOR TO MEMORY FOR LATER USE"},
    {246, kFullBar + 90, kFull, M::kScan, {}, {}, ""},
    // FORMAT: read-outs are named but cannot be pressed; the lamps 5 and 6 can be pressed.
    {169, kFullBar + 60, kFull, M::kFormat, {F::kFormat, 2}, {F::kFormat, 2}, "QUICK FORMAT - ERASE ALL INFORMATION"},
    {214, kFullBar + 61, kFull, M::kFormat, {F::kFormat, 5}, {F::kFormat, 5}, "PERFORM READ OPERATION"},
    {112, kFullBar + 39, kFull, M::kFormat, {}, {F::kFormat, 7}, "NUMBER OF BAD SECTORS"},
    {146, kFullBar + 90, kFull, M::kFormat, {}, {F::kFormat, 10}, "DATA SPACE IN BYTES"},
    // RECOVER: the retry buttons side by side, the file name named over label and field.
    {149, kFullBar + 65, kFull, M::kRecover, {F::kRecover, 6}, {F::kRecover, 6}, "INCREASE NUMBER OF RETRY"},
    {148, kFullBar + 70, kFull, M::kRecover, {F::kRecover, 7}, {F::kRecover, 7}, "DECREASE NUMBER OF RETRY"},
    {223, kFullBar + 78, kFull, M::kRecover, {F::kRecover, 8}, {F::kRecover, 8}, "NAME OF SAVED FILE"},
    {110, kFullBar + 70, kFull, M::kRecover, {}, {F::kRecover, 8}, "NAME OF SAVED FILE"},
    {245, kFullBar + 90, kFull, M::kRecover, {}, {F::kRecover, 8}, "NAME OF SAVED FILE"},
    {114, kFullBar + 52, kFull, M::kRecover, {}, {F::kRecover, 10}, "READS LEFT TO ABANDON SECTOR"},
    // EDIT
    {114, kFullBar + 39, kFull, M::kEdit, {F::kEdit, 1}, {F::kEdit, 1}, "MARK BAD SECTORS WHEN FOUND"},
    {112, kFullBar + 39, kFull, M::kEdit, {}, {F::kEdit, 1}, "MARK BAD SECTORS WHEN FOUND"},
    {219, kFullBar + 76, kFull, M::kEdit, {F::kEdit, 9}, {F::kEdit, 9}, "SET SECTORS AS GOOD"},
    {181, kFullBar + 71, kFull, M::kEdit, {}, {F::kEdit, 14}, "NUMBER OF BAD SECTORS"},
    // The same spot names a different item in another mode.
    {214, kFullBar + 31, kFull, M::kEdit, {}, {}, ""},
    {219, kFullBar + 31, kFull, M::kScan, {F::kScan, 7}, {F::kScan, 7}, "MARK BAD SECTORS WHEN BAD SECTOR FOUND"},
    // Selector quarters: left is 1 sector per transfer (item 4), right is 18 (item 1).
    {19, kFullBar + 104, kFull, M::kScan, {F::kSelector, 4}, {F::kSelector, 4}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {41, kFullBar + 110, kFull, M::kFormat, {F::kSelector, 4}, {F::kSelector, 4}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {42, kFullBar + 110, kFull, M::kRecover, {F::kSelector, 3}, {F::kSelector, 3}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {86, kFullBar + 116, kFull, M::kEdit, {F::kSelector, 1}, {F::kSelector, 1}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {108, kFullBar + 110, kFull, M::kScan, {}, {}, ""},
    // Tabs, with the one-row gap between two tabs.
    {264, kFullBar + 28, kFull, M::kScan, {F::kTabs, 1}, {F::kTabs, 1}, "DISK SCAN - SEARCH AND MARK SECTORS"},
    {264, kFullBar + 45, kFull, M::kScan, {}, {}, ""},
    {314, kFullBar + 98, kFull, M::kScan, {F::kTabs, 4}, {F::kTabs, 4}, "EDIT BAD SECTOR TABLE"},
    // Window areas, view buttons, clocks: hover only.
    {0, 0, kFull, M::kScan, {}, {F::kWindow, 1}, "DISK SURFACE"},
    {571, kFullBar - 1, kFull, M::kScan, {}, {F::kWindow, 1}, "DISK SURFACE"},
    {100, kFullBar + 10, kFull, M::kScan, {}, {F::kWindow, 2}, "CLICK TO SEE ABOUT BOX"},
    {173, kFullBar + 7, kFull, M::kScan, {}, {F::kWindow, 3}, "CLICK TO LEAVE SECTORIX"},
    {260, kFullBar + 6, kFull, M::kScan, {}, {F::kWindow, 5}, "CLICK TO START ACTIVE OPERATION"},
    {482, kFullBar + 31, kFull, M::kScan, {}, {F::kWindow, 7}, "CURRENT DISK TEST POSITION"},
    {450, kFullBar + 105, kFull, M::kScan, {}, {F::kWindow, 8}, "AVERAGE READ TIME"},
    {353, kFullBar + 7, kFull, M::kScan, {}, {F::kViews, 2}, "SURFACE VIEW"},
    {388, kFullBar + 17, kFull, M::kScan, {}, {F::kViews, 4}, "FULL VIEW"},
    {374, kFullBar + 35, kFull, M::kScan, {}, {F::kClocks, 1}, "CURRENT TIME"},
    {462, kFullBar + 87, kFull, M::kScan, {}, {F::kClocks, 5}, "TOTAL TIME"},
    // CENTRAL VIEW: the same regions 252 rows higher.
    {117, kCentralBar + 43, kCentral, M::kScan, {F::kScan, 1}, {F::kScan, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {300, kCentralBar - 1, kCentral, M::kScan, {}, {F::kWindow, 1}, "DISK SURFACE"},
    {300, kCentralBar, kCentral, M::kScan, {}, {}, ""},
    {337, kCentralBar + 7, kCentral, M::kScan, {}, {F::kViews, 1}, "CENTRAL VIEW"},
    // The views without the panel: nothing can be pressed; only the area above the bar is named.
    {117, kFullBar + 43, kSurface, M::kScan, {}, {}, ""},
    {10, 10, kSurface, M::kScan, {}, {F::kWindow, 1}, "DISK SURFACE"},
    {337, kCentralBar + 7, kSmall, M::kScan, {}, {}, ""},
};
// clang-format on

TEST(RegionsTest, TableOfPointsGivesPressHoverAndHint) {
  for (const RegionCase& c : kCases) {
    SCOPED_TRACE("client (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") view " +
                 std::to_string(render::ToNumber(c.view)) + " mode " +
                 std::to_string(engine::ToNumber(c.mode)));
    const Rect input = PanelInputRect(c.view);
    RegionCode press{};
    if (input.Contains(c.x, c.y)) {
      const Point p = ClientToPanel({c.x, c.y}, c.view);
      press = PanelRegionAt(p.x, p.y, c.mode);
    }
    EXPECT_EQ(press, c.press);
    const RegionCode hover = HoverRegionAtClient({c.x, c.y}, c.view, c.mode);
    EXPECT_EQ(hover, c.hover);
    const auto text = HintText(hover);
    EXPECT_EQ(text ? std::string(*text) : std::string(), c.hint);
  }
}

TEST(RegionsTest, PointInRectExcludesRightAndBottomEdges) {
  EXPECT_TRUE(PointInRect(114, 40, 114, 40, 41, 13));
  EXPECT_FALSE(PointInRect(155, 40, 114, 40, 41, 13));
  EXPECT_FALSE(PointInRect(114, 53, 114, 40, 41, 13));
  EXPECT_TRUE(PointInRect(154, 52, 114, 40, 41, 13));
}

TEST(RegionsTest, PanelInputSitsBelowTheBarOnlyInPanelViews) {
  EXPECT_EQ(PanelInputRect(kFull), Rect::FromSize(3, 305, 566, 98));
  EXPECT_EQ(PanelInputRect(kCentral), Rect::FromSize(3, 53, 566, 98));
  EXPECT_TRUE(PanelInputRect(kSurface).Empty());
  EXPECT_TRUE(PanelInputRect(kSmall).Empty());
}

TEST(RegionsTest, BarButtonsFollowTheBarTop) {
  EXPECT_EQ(BarButtonAt({173, 291}, kFull), BarButton::kClose);
  EXPECT_EQ(BarButtonAt({219, 301}, kFull), BarButton::kClose);
  EXPECT_EQ(BarButtonAt({220, 291}, kFull), BarButton::kNone);
  EXPECT_EQ(BarButtonAt({354, 39}, kCentral), BarButton::kView1);
  EXPECT_EQ(BarButtonAt({353, 39}, kCentral), BarButton::kNone);
  EXPECT_EQ(BarButtonAt({233, 38}, kSmall), BarButton::kDisk);
  EXPECT_EQ(BarButtonAt({316, 307}, kSurface), BarButton::kGo);
  EXPECT_EQ(BarButtonAt({317, 307}, kSurface), BarButton::kNone);
}

}  // namespace
}  // namespace sx::mainwindow
