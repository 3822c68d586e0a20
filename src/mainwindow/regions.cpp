/*
 * Turns a point into a (group, item) code by testing it against constant tables of rectangles, and
 * places the panel input and the bar buttons for a view. A caller first shifts a client point into
 * panel coordinates, then asks the press classifier or the hover classifier. Both search the table
 * of the selected mode, then the selector, then the tabs, and the hover one goes on to the window
 * areas. One table row holds both the hover and the press rectangles of a region, so both
 * classifiers give it the same code. Nothing is stored between calls.
 */
#include "mainwindow/regions.h"

#include <span>

#include "mainwindow/bar_layout.h"
#include "render/panel_layout.h"
#include "render/views.h"

namespace sx::mainwindow {
namespace {

// One region: where the hint line names it (one or two hover rectangles) and where a press
// takes it (empty for the regions that exist only for the hint line). Panel coordinates.
struct RegionRects {
  // The table rows below are positional: code, hover, second hover, press. Swapping two rectangle
  // fields would still compile but would change what every row means.
  RegionCode code;
  Rect hover;
  Rect hover2;  // second hover rectangle, empty when none
  Rect press;   // empty: hover only
};

namespace L = render::layout;
namespace right_button = L::right_button;
// Fills the unused slots of a row. InRect rejects it, so a row with this as its press rectangle
// can be hovered but never pressed.
constexpr Rect kNoRect{};

// SCAN panel, group 1.
constexpr RegionRects kScanRegions[] = {
    {{1, 1}, L::scan::kPresetHover[0], kNoRect, L::scan::kPresetButton[0]},
    {{1, 2}, L::scan::kPresetHover[1], kNoRect, L::scan::kPresetButton[1]},
    {{1, 3}, L::scan::kPresetHover[2], kNoRect, L::scan::kPresetButton[2]},
    {{1, 4}, L::scan::kReadArea, kNoRect, L::scan::kReadPress},
    {{1, 5}, L::scan::kWriteReadArea, kNoRect, L::scan::kWriteReadPress},
    {{1, 6}, L::scan::kVerifyArea, kNoRect, L::scan::kVerifyPress},
    {{1, 7}, right_button::Nth(0), kNoRect, right_button::Nth(0)},
    {{1, 8}, right_button::Nth(1), kNoRect, right_button::Nth(1)},
    {{1, 9}, right_button::Nth(2), kNoRect, right_button::Nth(2)},
    {{1, 10}, right_button::Nth(3), kNoRect, right_button::Nth(3)},
};

// FORMAT panel, group 2. Items 7..10 are read-outs, named by the hint line only.
constexpr RegionRects kFormatRegions[] = {
    {{2, 1}, L::format::kFullHover, kNoRect, L::format::kFullButton},
    {{2, 2}, L::format::kQuickHover, kNoRect, L::format::kQuickButton},
    {{2, 3}, right_button::Nth(0), kNoRect, right_button::Nth(0)},
    {{2, 4}, right_button::Nth(1), kNoRect, right_button::Nth(1)},
    {{2, 5}, right_button::Nth(2), kNoRect, right_button::Nth(2)},
    {{2, 6}, right_button::Nth(3), kNoRect, right_button::Nth(3)},
    {{2, 7}, L::format::kBadSectorsHover, kNoRect, kNoRect},
    {{2, 8}, L::format::kDataSectorsHover, kNoRect, kNoRect},
    {{2, 9}, L::format::kFreePercentHover, kNoRect, kNoRect},
    {{2, 10}, L::format::kFreeBytesHover, kNoRect, kNoRect},
};

// RECOVER panel, group 3. The file name is named over its label and its whole field; it is
// pressed on its small button.
constexpr RegionRects kRecoverRegions[] = {
    {{3, 1}, L::recover::kSaveHover, kNoRect, L::recover::kSaveButton},
    {{3, 2}, L::recover::kLoadHover, kNoRect, L::recover::kLoadButton},
    {{3, 3}, right_button::Nth(0), kNoRect, right_button::Nth(0)},
    {{3, 4}, right_button::Nth(1), kNoRect, right_button::Nth(1)},
    {{3, 5}, right_button::Nth(2), kNoRect, right_button::Nth(2)},
    {{3, 6}, L::recover::kIncreaseButton, kNoRect, L::recover::kIncreaseButton},
    {{3, 7}, L::recover::kDecreaseButton, kNoRect, L::recover::kDecreaseButton},
    {{3, 8},
     L::recover::kFileNameLabelHover,
     L::recover::kFileNameFieldHover,
     L::recover::kFileNameButton},
    {{3, 9}, L::recover::kSectorsLeftHover, kNoRect, kNoRect},
    {{3, 10}, L::recover::kReadsLeftHover, kNoRect, kNoRect},
};

// EDIT panel, group 4. Items 10..14 are read-outs.
constexpr RegionRects kEditRegions[] = {
    {{4, 1}, L::edit::kOptionHover[0], kNoRect, L::edit::kOptionButton[0]},
    {{4, 2}, L::edit::kOptionHover[1], kNoRect, L::edit::kOptionButton[1]},
    {{4, 3}, L::edit::kOptionHover[2], kNoRect, L::edit::kOptionButton[2]},
    {{4, 4}, L::edit::kOptionHover[3], kNoRect, L::edit::kOptionButton[3]},
    {{4, 5}, L::edit::kOptionHover[4], kNoRect, L::edit::kOptionButton[4]},
    {{4, 6}, L::edit::Action(0), kNoRect, L::edit::Action(0)},
    {{4, 7}, L::edit::Action(1), kNoRect, L::edit::Action(1)},
    {{4, 8}, L::edit::Action(2), kNoRect, L::edit::Action(2)},
    {{4, 9}, L::edit::Action(3), kNoRect, L::edit::Action(3)},
    {{4, 10}, L::edit::kFreeSectorsHover, kNoRect, kNoRect},
    {{4, 11}, L::edit::kFreeSpaceBytesHover, kNoRect, kNoRect},
    {{4, 12}, L::edit::kAvailableBytesHover, kNoRect, kNoRect},
    {{4, 13}, L::edit::kBadSpaceBytesHover, kNoRect, kNoRect},
    {{4, 14}, L::edit::kBadSectorsHover, kNoRect, kNoRect},
};

// The transfer-size selector: one rectangle, the item taken from x.
constexpr Rect kSelectorRect = L::selector::kArea;
// Serves both as the number of equal slices of the selector and as the item at its left edge,
// because items count down from left to right.
constexpr int kSelectorItems = 4;

// Mode tabs, group 6.
constexpr RegionRects kTabRegions[] = {
    {{6, 1}, L::tabs::Tab(1), kNoRect, L::tabs::Tab(1)},
    {{6, 2}, L::tabs::Tab(2), kNoRect, L::tabs::Tab(2)},
    {{6, 3}, L::tabs::Tab(3), kNoRect, L::tabs::Tab(3)},
    {{6, 4}, L::tabs::Tab(4), kNoRect, L::tabs::Tab(4)},
};

// Window areas 7.2..7.8 (7.1, the disk surface, is tested in client rows), view buttons and
// clocks: hover only.
constexpr RegionRects kBarRegions[] = {
    {{7, 2}, L::bar::kMakerHover, kNoRect, kNoRect},
    {{7, 3}, L::bar::kCloseHover, kNoRect, kNoRect},
    {{7, 4}, L::bar::kDiskHover, kNoRect, kNoRect},
    {{7, 5}, L::bar::kGoHover, kNoRect, kNoRect},
    {{7, 6}, L::bar::kHelpHover, kNoRect, kNoRect},
    {{7, 7}, L::position::kArea, kNoRect, kNoRect},
    {{7, 8}, L::chart::kHover, L::chart::kLabelHover, kNoRect},
    {{8, 1}, L::bar::kViewButtonHover[0], kNoRect, kNoRect},
    {{8, 2}, L::bar::kViewButtonHover[1], kNoRect, kNoRect},
    {{8, 3}, L::bar::kViewButtonHover[2], kNoRect, kNoRect},
    {{8, 4}, L::bar::kViewButtonHover[3], kNoRect, kNoRect},
    {{9, 1}, L::clocks::kFaceHover, kNoRect, kNoRect},
    {{9, 2}, L::clocks::kFinishTimeHover, kNoRect, kNoRect},
    {{9, 3}, L::clocks::kTimeElapsedHover, kNoRect, kNoRect},
    {{9, 4}, L::clocks::kTimeLeftHover, kNoRect, kNoRect},
    {{9, 5}, L::clocks::kTotalTimeHover, kNoRect, kNoRect},
};

// DISK SURFACE: the client columns of the window.
constexpr int kInnerWidth = L::kWindowWidth;

// `PicCentral`: the panel input area, 21 rows below the bar top, and its place when hidden.
constexpr int kPanelInputLeft = 3;
constexpr int kPanelInputWidth = 566;
constexpr int kPanelInputHeight = 98;
// PanelInputTop adds this offset and ClientToPanel takes it off again, so both must use the same
// value for panel y 0 to fall on the bar top.
constexpr int kPanelInputBelowBar = 21;
// Far below the rows in use, so ClientToPanel gives a large negative y: client y 100 becomes 100 -
// (10000 - 21) = -9879.
constexpr int kPanelInputHiddenTop = 10000;

// The mode code equals the group number in the chosen table. Any other mode gets an empty span, so
// the searches find nothing there and go on to the selector and tabs. The span points at constant
// arrays of static lifetime and stays valid after the return.
std::span<const RegionRects> ModeRegions(int selectedMode) {
  switch (selectedMode) {
    case 1:
      return kScanRegions;
    case 2:
      return kFormatRegions;
    case 3:
      return kRecoverRegions;
    case 4:
      return kEditRegions;
    default:
      return {};
  }
}

// The test for an empty rectangle comes first, which is what switches off the kNoRect slots.
bool InRect(const Rect& r, int x, int y) {
  return !r.Empty() && PointInRect(x, y, r.left, r.top, r.Width(), r.Height());
}

// Table order decides when press rectangles overlap. Without a hit the default code has group 0,
// and its None() tells the caller to try the next table.
RegionCode FirstPress(std::span<const RegionRects> regions, int px, int py) {
  for (const RegionRects& r : regions)
    if (InRect(r.press, px, py)) return r.code;
  return {};
}

// Either hover rectangle names the region, so a label and a field that lie apart can share one
// code.
RegionCode FirstHover(std::span<const RegionRects> regions, int px, int py) {
  for (const RegionRects& r : regions)
    if (InRect(r.hover, px, py) || InRect(r.hover2, px, py)) return r.code;
  return {};
}

// The rectangle test must precede SelectorItemAt, which does no range check: x one past the right
// edge would give 4 - 4 = item 0.
RegionCode SelectorAt(int px, int py) {
  if (!InRect(kSelectorRect, px, py)) return {};
  return {group::kSelector, SelectorItemAt(px)};
}

}  // namespace

// The right and bottom edges are excluded, so adjoining rectangles never both claim a point: left
// 3 with width 566 takes x 3..568. A zero or negative width or height holds no point.
bool PointInRect(int x, int y, int left, int top, int width, int height) {
  return left <= x && x < left + width && top <= y && y < top + height;
}

bool PointInControl(Point p, const Rect& control) {
  return PointInRect(p.x, p.y, control.left, control.top, control.Width(), control.Height());
}

// Both points must be in screen pixels. The result is negative for a point left of or above the
// client area: (500, 300) with origin (480, 310) gives (20, -10).
Point ScreenToWindow(Point screen, Point clientOrigin) {
  return {screen.x - clientOrigin.x, screen.y - clientOrigin.y};
}

// With a bar top of 284 the result is 284 + 21 = 305.
int PanelInputTop(int view) {
  return render::PanelShown(view) ? render::BarTop(view) + kPanelInputBelowBar
                                  : kPanelInputHiddenTop;
}

Rect PanelInputRect(int view) {
  if (!render::PanelShown(view)) return {};
  return L::Area(kPanelInputLeft, PanelInputTop(view), kPanelInputWidth, kPanelInputHeight);
}

// While the panel is shown this amounts to client y minus the bar top: at bar top 284, client y
// 310 becomes 310 - (305 - 21) = 26. x needs no shift.
Point ClientToPanel(Point client, int view) {
  return {client.x, client.y - (PanelInputTop(view) - kPanelInputBelowBar)};
}

// Multiplying before the integer division keeps the slices even. For a width of 100, an offset of
// 30 gives 120 / 100 = 1, hence item 3, and an offset of 99 gives 396 / 100 = 3, hence item 1. The
// caller must pass an x inside the selector.
int SelectorItemAt(int px) {
  return kSelectorItems - ((px - kSelectorRect.left) * kSelectorItems) / kSelectorRect.Width();
}

// Can only return groups 1..6, as the bar table is not searched here. The selector and tabs answer
// in every mode.
RegionCode PanelRegionAt(int px, int py, int selectedMode) {
  if (RegionCode c = FirstPress(ModeRegions(selectedMode), px, py); !c.None()) return c;
  if (RegionCode c = SelectorAt(px, py); !c.None()) return c;
  return FirstPress(kTabRegions, px, py);
}

RegionCode HoverRegionAt(int px, int py, int selectedMode, int barTop) {
  if (RegionCode c = FirstHover(ModeRegions(selectedMode), px, py); !c.None()) return c;
  if (RegionCode c = SelectorAt(px, py); !c.None()) return c;
  if (RegionCode c = FirstHover(kTabRegions, px, py); !c.None()) return c;
  // Undoes the shift to panel rows, since the disk surface is measured from the client top. At bar
  // top 284, py -1 is client row 283 and still on the surface, while py 0 is row 284 and already
  // on the bar.
  const int windowY = py + barTop;
  if (PointInRect(px, windowY, 0, 0, kInnerWidth, barTop)) return {group::kWindow, 1};
  return FirstHover(kBarRegions, px, py);
}

RegionCode HoverRegionAtClient(Point client, int view, int selectedMode) {
  const int barTop = render::BarTop(view);
  // A view with a negative bar top has no region to name, so this leaves before the value is used
  // as a height or an offset.
  if (barTop < 0) return {};
  if (!render::PanelShown(view)) {
    // The panel input lies out of reach: only the area above the bar can be named.
    if (PointInRect(client.x, client.y, 0, 0, kInnerWidth, barTop)) return {group::kWindow, 1};
    return {};
  }
  return HoverRegionAt(client.x, client.y - barTop, selectedMode, barTop);
}

Rect BarButtonRect(BarButton button, int view) {
  const int barTop = render::BarTop(view);
  if (barTop < 0) return {};
  switch (button) {
    case BarButton::kClose:
      return bar::OnBar(L::bar::kClose, barTop);
    case BarButton::kView0:
    case BarButton::kView1:
    case BarButton::kView2:
    case BarButton::kView3: {
      // Relies on kView0..kView3 being consecutive in the enum: kView2 is 4 and kView0 is 2,
      // giving index 2 into the left positions.
      const int index = static_cast<int>(button) - static_cast<int>(BarButton::kView0);
      return bar::OnBar(L::Area(L::bar::kViewButtonLeft[index], L::bar::kViewButtonTop,
                                L::bar::kViewButtonSize, L::bar::kViewButtonSize),
                        barTop);
    }
    case BarButton::kDisk:
      return bar::OnBar(L::bar::kDisk, barTop);
    case BarButton::kGo:
      return bar::OnBar(L::bar::kGoPress, barTop);
    case BarButton::kNone:
      break;
  }
  return {};
}

BarButton BarButtonAt(Point client, int view) {
  constexpr BarButton kButtons[] = {BarButton::kClose, BarButton::kView0, BarButton::kView1,
                                    BarButton::kView2, BarButton::kView3, BarButton::kDisk,
                                    BarButton::kGo};
  // The first button in list order wins. kNone is left out of the list because it has no rectangle
  // and is the answer when nothing matches.
  for (BarButton b : kButtons)
    if (PointInControl(client, BarButtonRect(b, view))) return b;
  return BarButton::kNone;
}

}  // namespace sx::mainwindow
