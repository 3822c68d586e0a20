/*
 * Turns a point into the region code or bar button under it by scanning constant rectangle tables.
 * Panel lookups take the selected mode's table first, then the selector, then the mode tabs;
 * presses stop there, while hovering goes on to the disk surface above the bar and the window
 * areas. One table row holds both the hover and the press rectangles of a region, so both lookups
 * give the same code for it. Client points must have the bar top subtracted before they reach the
 * tables, and bar buttons are tested in client pixels instead. No state is kept between calls.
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
  // Returned unchanged on a hit, so the item number must agree with the constants in the header's
  // item namespace: row {kScan, 4} is what kScanRead stands for.
  RegionCode code;
  Rect hover;
  Rect hover2;  // second hover rectangle, empty when none
  Rect press;   // empty: hover only
};

namespace L = render::layout;
namespace right_button = L::right_button;
using F = ItemFamily;
// Fills the columns a row does not use. InRect refuses an empty rectangle, so a row with this in
// its press column can be hovered but never pressed.
constexpr Rect kNoRect{};

// SCAN panel, group 1.
constexpr RegionRects kScanRegions[] = {
    {{F::kScan, 1}, L::scan::kPresetHover[0], kNoRect, L::scan::kPresetButton[0]},
    {{F::kScan, 2}, L::scan::kPresetHover[1], kNoRect, L::scan::kPresetButton[1]},
    {{F::kScan, 3}, L::scan::kPresetHover[2], kNoRect, L::scan::kPresetButton[2]},
    {{F::kScan, 4}, L::scan::kReadArea, kNoRect, L::scan::kReadPress},
    {{F::kScan, 5}, L::scan::kWriteReadArea, kNoRect, L::scan::kWriteReadPress},
    {{F::kScan, 6}, L::scan::kVerifyArea, kNoRect, L::scan::kVerifyPress},
    {{F::kScan, 7}, right_button::Nth(0), kNoRect, right_button::Nth(0)},
    {{F::kScan, 8}, right_button::Nth(1), kNoRect, right_button::Nth(1)},
    {{F::kScan, 9}, right_button::Nth(2), kNoRect, right_button::Nth(2)},
    {{F::kScan, 10}, right_button::Nth(3), kNoRect, right_button::Nth(3)},
};

// FORMAT panel, group 2. Items 7..10 are read-outs, named by the hint line only.
constexpr RegionRects kFormatRegions[] = {
    {{F::kFormat, 1}, L::format::kFullHover, kNoRect, L::format::kFullButton},
    {{F::kFormat, 2}, L::format::kQuickHover, kNoRect, L::format::kQuickButton},
    {{F::kFormat, 3}, right_button::Nth(0), kNoRect, right_button::Nth(0)},
    {{F::kFormat, 4}, right_button::Nth(1), kNoRect, right_button::Nth(1)},
    {{F::kFormat, 5}, right_button::Nth(2), kNoRect, right_button::Nth(2)},
    {{F::kFormat, 6}, right_button::Nth(3), kNoRect, right_button::Nth(3)},
    {{F::kFormat, 7}, L::format::kBadSectorsHover, kNoRect, kNoRect},
    {{F::kFormat, 8}, L::format::kDataSectorsHover, kNoRect, kNoRect},
    {{F::kFormat, 9}, L::format::kFreePercentHover, kNoRect, kNoRect},
    {{F::kFormat, 10}, L::format::kFreeBytesHover, kNoRect, kNoRect},
};

// RECOVER panel, group 3. The file name is named over its label and its whole field; it is
// pressed on its small button.
constexpr RegionRects kRecoverRegions[] = {
    {{F::kRecover, 1}, L::recover::kSaveHover, kNoRect, L::recover::kSaveButton},
    {{F::kRecover, 2}, L::recover::kLoadHover, kNoRect, L::recover::kLoadButton},
    {{F::kRecover, 3}, right_button::Nth(0), kNoRect, right_button::Nth(0)},
    {{F::kRecover, 4}, right_button::Nth(1), kNoRect, right_button::Nth(1)},
    {{F::kRecover, 5}, right_button::Nth(2), kNoRect, right_button::Nth(2)},
    {{F::kRecover, 6}, L::recover::kIncreaseButton, kNoRect, L::recover::kIncreaseButton},
    {{F::kRecover, 7}, L::recover::kDecreaseButton, kNoRect, L::recover::kDecreaseButton},
    {{F::kRecover, 8},
     L::recover::kFileNameLabelHover,
     L::recover::kFileNameFieldHover,
     L::recover::kFileNameButton},
    {{F::kRecover, 9}, L::recover::kSectorsLeftHover, kNoRect, kNoRect},
    {{F::kRecover, 10}, L::recover::kReadsLeftHover, kNoRect, kNoRect},
};

// EDIT panel, group 4. Items 10..14 are read-outs.
constexpr RegionRects kEditRegions[] = {
    {{F::kEdit, 1}, L::edit::kOptionHover[0], kNoRect, L::edit::kOptionButton[0]},
    {{F::kEdit, 2}, L::edit::kOptionHover[1], kNoRect, L::edit::kOptionButton[1]},
    {{F::kEdit, 3}, L::edit::kOptionHover[2], kNoRect, L::edit::kOptionButton[2]},
    {{F::kEdit, 4}, L::edit::kOptionHover[3], kNoRect, L::edit::kOptionButton[3]},
    {{F::kEdit, 5}, L::edit::kOptionHover[4], kNoRect, L::edit::kOptionButton[4]},
    {{F::kEdit, 6}, L::edit::Action(0), kNoRect, L::edit::Action(0)},
    {{F::kEdit, 7}, L::edit::Action(1), kNoRect, L::edit::Action(1)},
    {{F::kEdit, 8}, L::edit::Action(2), kNoRect, L::edit::Action(2)},
    {{F::kEdit, 9}, L::edit::Action(3), kNoRect, L::edit::Action(3)},
    {{F::kEdit, 10}, L::edit::kFreeSectorsHover, kNoRect, kNoRect},
    {{F::kEdit, 11}, L::edit::kFreeSpaceBytesHover, kNoRect, kNoRect},
    {{F::kEdit, 12}, L::edit::kAvailableBytesHover, kNoRect, kNoRect},
    {{F::kEdit, 13}, L::edit::kBadSpaceBytesHover, kNoRect, kNoRect},
    {{F::kEdit, 14}, L::edit::kBadSectorsHover, kNoRect, kNoRect},
};

// The transfer-size selector: one rectangle, the item taken from x.
constexpr Rect kSelectorRect = L::selector::kArea;
// SelectorItemAt divides the selector's width by this and also counts down from it, so it is both
// the number of equal parts and the highest item.
constexpr int kSelectorItems = 4;

// Mode tabs, group 6.
constexpr RegionRects kTabRegions[] = {
    {{F::kTabs, 1}, L::tabs::Tab(1), kNoRect, L::tabs::Tab(1)},
    {{F::kTabs, 2}, L::tabs::Tab(2), kNoRect, L::tabs::Tab(2)},
    {{F::kTabs, 3}, L::tabs::Tab(3), kNoRect, L::tabs::Tab(3)},
    {{F::kTabs, 4}, L::tabs::Tab(4), kNoRect, L::tabs::Tab(4)},
};

// Window areas 7.2..7.8 (7.1, the disk surface, is tested in client rows), view buttons and
// clocks: hover only.
constexpr RegionRects kBarRegions[] = {
    {{F::kWindow, 2}, L::bar::kMakerHover, kNoRect, kNoRect},
    {{F::kWindow, 3}, L::bar::kCloseHover, kNoRect, kNoRect},
    {{F::kWindow, 4}, L::bar::kDiskHover, kNoRect, kNoRect},
    {{F::kWindow, 5}, L::bar::kGoHover, kNoRect, kNoRect},
    {{F::kWindow, 6}, L::bar::kHelpHover, kNoRect, kNoRect},
    {{F::kWindow, 7}, L::position::kArea, kNoRect, kNoRect},
    {{F::kWindow, 8}, L::chart::kHover, L::chart::kLabelHover, kNoRect},
    {{F::kViews, 1}, L::bar::kViewButtonHover[0], kNoRect, kNoRect},
    {{F::kViews, 2}, L::bar::kViewButtonHover[1], kNoRect, kNoRect},
    {{F::kViews, 3}, L::bar::kViewButtonHover[2], kNoRect, kNoRect},
    {{F::kViews, 4}, L::bar::kViewButtonHover[3], kNoRect, kNoRect},
    {{F::kClocks, 1}, L::clocks::kFaceHover, kNoRect, kNoRect},
    {{F::kClocks, 2}, L::clocks::kFinishTimeHover, kNoRect, kNoRect},
    {{F::kClocks, 3}, L::clocks::kTimeElapsedHover, kNoRect, kNoRect},
    {{F::kClocks, 4}, L::clocks::kTimeLeftHover, kNoRect, kNoRect},
    {{F::kClocks, 5}, L::clocks::kTotalTimeHover, kNoRect, kNoRect},
};

// DISK SURFACE: the client columns of the window.
constexpr int kInnerWidth = L::kWindowWidth;

// `PicCentral`: the panel input area, 21 rows below the bar top, and its place when hidden.
constexpr int kPanelInputLeft = 3;
// With the left edge at 3 the input area covers client x 3 to 568.
constexpr int kPanelInputWidth = 566;
constexpr int kPanelInputHeight = 98;
constexpr int kPanelInputBelowBar = 21;
// Large enough that subtracting it puts ordinary client points far above the panel: client y 400
// becomes panel y 400 - (10000 - 21) = -9579.
constexpr int kPanelInputHiddenTop = 10000;

// The spans point at constant tables that live as long as the program, so callers may keep them.
// Mode kNone gives an empty span: the scans over it find nothing and the lookup moves on to the
// selector and tabs.
std::span<const RegionRects> ModeRegions(engine::Mode selectedMode) {
  switch (selectedMode) {
    case engine::Mode::kScan:
      return kScanRegions;
    case engine::Mode::kFormat:
      return kFormatRegions;
    case engine::Mode::kRecover:
      return kRecoverRegions;
    case engine::Mode::kEdit:
      return kEditRegions;
    case engine::Mode::kNone:
      break;
  }
  return {};
}

// Tests for emptiness first, so the unused columns of the tables never match, wherever the point
// is.
bool InRect(const Rect& r, int x, int y) {
  return !r.Empty() && PointInRect(x, y, r.left, r.top, r.Width(), r.Height());
}

// Returns the first matching row, so where press rectangles overlap the earlier row wins and
// reordering a table can change the result. The default code it falls back to has family kNone,
// which callers test with None().
RegionCode FirstPress(std::span<const RegionRects> regions, int px, int py) {
  for (const RegionRects& r : regions)
    if (InRect(r.press, px, py)) return r.code;
  return {};
}

// Either rectangle yields the same code, so a label and its field, as for RECOVER item 8, are
// named as one region.
RegionCode FirstHover(std::span<const RegionRects> regions, int px, int py) {
  for (const RegionRects& r : regions)
    if (InRect(r.hover, px, py) || InRect(r.hover2, px, py)) return r.code;
  return {};
}

// The rectangle test must come before SelectorItemAt, which does no range check of its own.
RegionCode SelectorAt(int px, int py) {
  if (!InRect(kSelectorRect, px, py)) return {};
  return {ItemFamily::kSelector, SelectorItemAt(px)};
}

}  // namespace

// The right and bottom edges are left out, so two rectangles that share an edge never both claim a
// point: left 3 and width 566 take x 568 but not 569.
bool PointInRect(int x, int y, int left, int top, int width, int height) {
  return left <= x && x < left + width && top <= y && y < top + height;
}

bool PointInControl(Point p, const Rect& control) {
  return PointInRect(p.x, p.y, control.left, control.top, control.Width(), control.Height());
}

Point ScreenToWindow(Point screen, Point clientOrigin) {
  return {screen.x - clientOrigin.x, screen.y - clientOrigin.y};
}

// A bar top of 284 puts the input area at 305, and one of 32 puts it at 53.
int PanelInputTop(render::View view) {
  return render::PanelShown(view) ? render::BarTop(view) + kPanelInputBelowBar
                                  : kPanelInputHiddenTop;
}

// Views without the panel get an empty rectangle here, not one placed at the hidden top.
Rect PanelInputRect(render::View view) {
  if (!render::PanelShown(view)) return {};
  return L::Area(kPanelInputLeft, PanelInputTop(view), kPanelInputWidth, kPanelInputHeight);
}

// Taking the 21 off again leaves y counted from the bar top and not from the input area: with the
// bar at 284, client y 305 becomes panel y 21. x is the same in both systems.
Point ClientToPanel(Point client, render::View view) {
  return {client.x, client.y - (PanelInputTop(view) - kPanelInputBelowBar)};
}

// Multiplies before dividing so that integer division yields the quarter, 0 to 3, which is then
// counted down from 4. For a width of 80, offset 0 gives 4 and offset 79 gives 4 - 316 / 80 = 1.
// px must lie inside the selector: offset 80 would already give 0.
int SelectorItemAt(int px) {
  return kSelectorItems - ((px - kSelectorRect.left) * kSelectorItems) / kSelectorRect.Width();
}

// The window areas, view buttons and clocks are not consulted, since their rows have no press
// rectangle; presses on the bar's buttons are found by BarButtonAt.
RegionCode PanelRegionAt(int px, int py, engine::Mode selectedMode) {
  if (RegionCode c = FirstPress(ModeRegions(selectedMode), px, py); !c.None()) return c;
  if (RegionCode c = SelectorAt(px, py); !c.None()) return c;
  return FirstPress(kTabRegions, px, py);
}

RegionCode HoverRegionAt(int px, int py, engine::Mode selectedMode, int barTop) {
  if (RegionCode c = FirstHover(ModeRegions(selectedMode), px, py); !c.None()) return c;
  if (RegionCode c = SelectorAt(px, py); !c.None()) return c;
  if (RegionCode c = FirstHover(kTabRegions, px, py); !c.None()) return c;
  // Goes back to window y because the disk surface lies above the bar, where panel y is negative.
  // With barTop 284, py -1 becomes 283 and is on the surface, while py 0 becomes 284 and is not.
  const int windowY = py + barTop;
  if (PointInRect(px, windowY, 0, 0, kInnerWidth, barTop)) return {ItemFamily::kWindow, 1};
  return FirstHover(kBarRegions, px, py);
}

RegionCode HoverRegionAtClient(Point client, render::View view, engine::Mode selectedMode) {
  const int barTop = render::BarTop(view);
  // A negative bar top names nothing; this must come before barTop is used as the surface height
  // and as the y offset below.
  if (barTop < 0) return {};
  if (!render::PanelShown(view)) {
    // The panel input lies out of reach: only the area above the bar can be named.
    if (PointInRect(client.x, client.y, 0, 0, kInnerWidth, barTop)) return {ItemFamily::kWindow, 1};
    return {};
  }
  // Here the bar top is subtracted directly, which equals ClientToPanel in a view that shows the
  // panel.
  return HoverRegionAt(client.x, client.y - barTop, selectedMode, barTop);
}

// The rectangle depends on the view through its bar top, so it must be fetched again after a view
// change. A negative bar top gives an empty rectangle for every button.
Rect BarButtonRect(BarButton button, render::View view) {
  const int barTop = render::BarTop(view);
  if (barTop < 0) return {};
  switch (button) {
    case BarButton::kClose:
      return bar::OnBar(L::bar::kClose, barTop);
    case BarButton::kView0:
    case BarButton::kView1:
    case BarButton::kView2:
    case BarButton::kView3: {
      // The index is the view's number, not the button's enum value. Dereferencing is valid
      // because each of the four case labels above has a row in kViewButtons; a new view button
      // needs a row there as well as a case here.
      const std::size_t index = static_cast<std::size_t>(render::ToNumber(*ViewOfButton(button)));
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

// Searches the same table as ButtonOfView, so the two directions cannot disagree about a pair.
std::optional<render::View> ViewOfButton(BarButton button) {
  for (const ViewButton& b : kViewButtons)
    if (b.button == button) return b.view;
  return std::nullopt;
}

BarButton ButtonOfView(render::View view) {
  for (const ViewButton& b : kViewButtons)
    if (b.view == view) return b.button;
  return BarButton::kNone;
}

// Tests the buttons in the listed order and returns the first hit. When the view has a negative
// bar top every rectangle is empty, so the result is kNone.
BarButton BarButtonAt(Point client, render::View view) {
  constexpr BarButton kButtons[] = {BarButton::kClose, BarButton::kView0, BarButton::kView1,
                                    BarButton::kView2, BarButton::kView3, BarButton::kDisk,
                                    BarButton::kGo};
  for (BarButton b : kButtons)
    if (PointInControl(client, BarButtonRect(b, view))) return b;
  return BarButton::kNone;
}

}  // namespace sx::mainwindow
