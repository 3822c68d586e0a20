// Region codes under client points: the press classifier, the hover classifier and the hint text
// named there, per view and selected mode.
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/hints.h"
#include "mainwindow/regions.h"

namespace sx::mainwindow {
namespace {

constexpr int kFull = 3, kCentral = 0, kSurface = 1, kSmall = 2;
constexpr int kFullBar = 284, kCentralBar = 32;

struct RegionCase {
  int x, y;  // client pixels
  int view;
  int mode;
  RegionCode press;
  RegionCode hover;
  const char* hint;  // "" when the hover region has no text
};

// y values are written as bar top + panel row.
const RegionCase kCases[] = {
    // SCAN: preset buttons are pressed inside their hover boxes; edges are half-open.
    {117, kFullBar + 43, kFull, 1, {1, 1}, {1, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {151, kFullBar + 50, kFull, 1, {1, 1}, {1, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {152, kFullBar + 43, kFull, 1, {}, {1, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {114, kFullBar + 74, kFull, 1, {}, {1, 3}, "SCAN DISK WITH USER DEFINED OPTIONS "},
    {178, kFullBar + 51, kFull, 1, {1, 4}, {1, 4}, "PERFORM READ OPERATION"},
    {175, kFullBar + 65, kFull, 1, {1, 5}, {1, 5}, "PERFORM WRITE AND READ OPERATION"},
    {195, kFullBar + 68, kFull, 1, {1, 6}, {1, 6}, "PERFORM DISK VERIFY OPERATION"},
    {214, kFullBar + 31, kFull, 1, {1, 7}, {1, 7}, "MARK BAD SECTORS WHEN BAD SECTOR FOUND"},
    {245, kFullBar + 90, kFull, 1, {1, 10}, {1, 10}, "COPY GOOD SECTOR TO MEMORY FOR LATER USE"},
    {246, kFullBar + 90, kFull, 1, {}, {}, ""},
    // FORMAT: read-outs are named but cannot be pressed; the lamps 5 and 6 can be pressed.
    {169, kFullBar + 60, kFull, 2, {2, 2}, {2, 2}, "QUICK FORMAT - ERASE ALL INFORMATION"},
    {214, kFullBar + 61, kFull, 2, {2, 5}, {2, 5}, "PERFORM READ OPERATION"},
    {112, kFullBar + 39, kFull, 2, {}, {2, 7}, "NUMBER OF BAD SECTORS"},
    {146, kFullBar + 90, kFull, 2, {}, {2, 10}, "DATA SPACE IN BYTES"},
    // RECOVER: the retry buttons side by side, the file name named over label and field.
    {149, kFullBar + 65, kFull, 3, {3, 6}, {3, 6}, "INCREASE NUMBER OF RETRY"},
    {148, kFullBar + 70, kFull, 3, {3, 7}, {3, 7}, "DECREASE NUMBER OF RETRY"},
    {223, kFullBar + 78, kFull, 3, {3, 8}, {3, 8}, "NAME OF SAVED FILE"},
    {110, kFullBar + 70, kFull, 3, {}, {3, 8}, "NAME OF SAVED FILE"},
    {245, kFullBar + 90, kFull, 3, {}, {3, 8}, "NAME OF SAVED FILE"},
    {114, kFullBar + 52, kFull, 3, {}, {3, 10}, "READS LEFT TO ABANDON SECTOR"},
    // EDIT
    {114, kFullBar + 39, kFull, 4, {4, 1}, {4, 1}, "MARK BAD SECTORS WHEN FOUND"},
    {112, kFullBar + 39, kFull, 4, {}, {4, 1}, "MARK BAD SECTORS WHEN FOUND"},
    {219, kFullBar + 76, kFull, 4, {4, 9}, {4, 9}, "SET SECTORS AS GOOD"},
    {181, kFullBar + 71, kFull, 4, {}, {4, 14}, "NUMBER OF BAD SECTORS"},
    // The same spot names a different item in another mode.
    {214, kFullBar + 31, kFull, 4, {}, {}, ""},
    {219, kFullBar + 31, kFull, 1, {1, 7}, {1, 7}, "MARK BAD SECTORS WHEN BAD SECTOR FOUND"},
    // Selector quarters: left is 1 sector per transfer (item 4), right is 18 (item 1).
    {19, kFullBar + 104, kFull, 1, {5, 4}, {5, 4}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {41, kFullBar + 110, kFull, 2, {5, 4}, {5, 4}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {42, kFullBar + 110, kFull, 3, {5, 3}, {5, 3}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {86, kFullBar + 116, kFull, 4, {5, 1}, {5, 1}, "NUMBER OF SECTORS TO TEST EACH TIME"},
    {108, kFullBar + 110, kFull, 1, {}, {}, ""},
    // Tabs, with the one-row gap between two tabs.
    {264, kFullBar + 28, kFull, 1, {6, 1}, {6, 1}, "DISK SCAN - SEARCH AND MARK SECTORS"},
    {264, kFullBar + 45, kFull, 1, {}, {}, ""},
    {314, kFullBar + 98, kFull, 1, {6, 4}, {6, 4}, "EDIT BAD SECTOR TABLE"},
    // Window areas, view buttons, clocks: hover only.
    {0, 0, kFull, 1, {}, {7, 1}, "DISK SURFACE"},
    {571, kFullBar - 1, kFull, 1, {}, {7, 1}, "DISK SURFACE"},
    {100, kFullBar + 10, kFull, 1, {}, {7, 2}, "CLICK TO SEE ABOUT BOX"},
    {173, kFullBar + 7, kFull, 1, {}, {7, 3}, "CLICK TO LEAVE SECTORIX"},
    {260, kFullBar + 6, kFull, 1, {}, {7, 5}, "CLICK TO START ACTIVE OPERATION"},
    {482, kFullBar + 31, kFull, 1, {}, {7, 7}, "CURRENT DISK TEST POSITION"},
    {450, kFullBar + 105, kFull, 1, {}, {7, 8}, "AVERAGE READ TIME"},
    {353, kFullBar + 7, kFull, 1, {}, {8, 2}, "SURFACE VIEW"},
    {388, kFullBar + 17, kFull, 1, {}, {8, 4}, "FULL VIEW"},
    {374, kFullBar + 35, kFull, 1, {}, {9, 1}, "CURRENT TIME"},
    {462, kFullBar + 87, kFull, 1, {}, {9, 5}, "TOTAL TIME"},
    // CENTRAL VIEW: the same regions 252 rows higher.
    {117, kCentralBar + 43, kCentral, 1, {1, 1}, {1, 1}, "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"},
    {300, kCentralBar - 1, kCentral, 1, {}, {7, 1}, "DISK SURFACE"},
    {300, kCentralBar, kCentral, 1, {}, {}, ""},
    {337, kCentralBar + 7, kCentral, 1, {}, {8, 1}, "CENTRAL VIEW"},
    // The views without the panel: nothing can be pressed; only the area above the bar is named.
    {117, kFullBar + 43, kSurface, 1, {}, {}, ""},
    {10, 10, kSurface, 1, {}, {7, 1}, "DISK SURFACE"},
    {337, kCentralBar + 7, kSmall, 1, {}, {}, ""},
};

TEST(RegionsTest, TableOfPointsGivesPressHoverAndHint) {
  for (const RegionCase& c : kCases) {
    SCOPED_TRACE("client (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") view " +
                 std::to_string(c.view) + " mode " + std::to_string(c.mode));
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
