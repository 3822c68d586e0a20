#pragma once
// Region codes: the identity (group, item) of the control-panel item or window area under a
// point, shared by the panel input (press classifier) and the hint line (hover classifier).
// Panel coordinates: x is the client x, y counts from the bar top (284 in SURFACE and FULL VIEW,
// 32 in CENTRAL and SMALL VIEW). Everything here is a pure function of its arguments.
#include "render/geometry.h"

namespace sx::mainwindow {

struct RegionCode {
  int group = 0;
  int item = 0;
  bool None() const { return group == 0; }
  friend bool operator==(const RegionCode&, const RegionCode&) = default;
};

namespace group {
constexpr int kNone = 0;
constexpr int kScan = 1;      // SCAN option panel, items 1..10
constexpr int kFormat = 2;    // FORMAT option panel, items 1..10
constexpr int kRecover = 3;   // RECOVER option panel, items 1..10
constexpr int kEdit = 4;      // EDIT option panel, items 1..14
constexpr int kSelector = 5;  // transfer-size selector, items 1..4 (18, 9, 3, 1 sectors)
constexpr int kTabs = 6;      // mode tabs, items 1..4 = the mode codes
constexpr int kWindow = 7;    // window areas (hover only), items 1..8
constexpr int kViews = 8;     // view buttons (hover only), items 1..4 = views 0..3
constexpr int kClocks = 9;    // clocks (hover only), items 1..5
}  // namespace group

// Item numbers the panel input acts on.
namespace item {
// SCAN
constexpr int kScanPresetFirst = 1, kScanPresetLast = 3;
constexpr int kScanRead = 4, kScanWriteRead = 5, kScanVerify = 6;
constexpr int kScanToggleFirst = 7, kScanToggleLast = 10;
// FORMAT
constexpr int kFormatFull = 1, kFormatQuick = 2;
constexpr int kFormatToggleFirst = 3, kFormatToggleLast = 4;
constexpr int kFormatLampFirst = 5, kFormatLampLast = 6;
// RECOVER
constexpr int kRecoverSave = 1, kRecoverLoad = 2;
constexpr int kRecoverToggleFirst = 3, kRecoverToggleLast = 5;
constexpr int kRetryIncrease = 6, kRetryDecrease = 7;
constexpr int kFileName = 8;
// EDIT
constexpr int kEditOptionFirst = 1, kEditOptionLast = 5;
constexpr int kEditActionFirst = 6, kEditActionLast = 9;
}  // namespace item

// Half-open rectangle test: left <= x < left + w and top <= y < top + h.
bool PointInRect(int x, int y, int left, int top, int width, int height);
// The same test against a control's rectangle (window pixels).
bool PointInControl(Point p, const Rect& control);
// A screen point relative to the window's client top-left.
Point ScreenToWindow(Point screen, Point clientOrigin);

// The control-panel input area, `PicCentral`: 566 × 98 at client (3, bar top + 21) in the views
// that show the panel; in the other views it lies out of reach (top 10000) and Contains nothing.
Rect PanelInputRect(int view);
// Top of the panel input area, client y (10000 in the views without the panel).
int PanelInputTop(int view);
// Client point to panel coordinates: y relative to the panel input's top minus 21, so in the
// views without the panel every point lies far above the panel's regions.
Point ClientToPanel(Point client, int view);

// Press classifier: the selected mode's press rectangles, then the selector, then the tabs; the
// first hit wins; (0, 0) when none.
RegionCode PanelRegionAt(int px, int py, int selectedMode);
// Hover classifier: the selected mode's hover rectangles, the selector, the tabs, then the window
// areas, the view buttons and the clocks. DISK SURFACE (7.1) is the client area above the bar:
// client x 0..571 and client y = py + barTop in 0 .. barTop - 1.
RegionCode HoverRegionAt(int px, int py, int selectedMode, int barTop);
// The hover region under a client point in a view (the hint timer's classification). In the
// views without the panel only DISK SURFACE is found (the hint line is not drawn there).
RegionCode HoverRegionAtClient(Point client, int view, int selectedMode);

// Selector item from panel x inside the selector: 4 at the left quarter .. 1 at the right.
int SelectorItemAt(int px);

// The small buttons of the button bar that the pointer tracker highlights or follows.
enum class BarButton { kNone, kClose, kView0, kView1, kView2, kView3, kDisk, kGo };
// The control rectangle of a bar button in client pixels for a view (empty for kNone).
Rect BarButtonRect(BarButton button, int view);
// The bar button whose control holds the client point, kNone when none.
BarButton BarButtonAt(Point client, int view);

}  // namespace sx::mainwindow
