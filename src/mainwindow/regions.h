#pragma once
// Region codes: the identity (family, item) of the control-panel item or window area under a
// point, shared by the panel input (press classifier) and the hint line (hover classifier).
// Panel coordinates: x is the client x, y counts from the bar top (284 in SURFACE and FULL VIEW,
// 32 in CENTRAL and SMALL VIEW). Everything here is a pure function of its arguments.
#include <array>
#include <optional>

#include "render/geometry.h"
#include "render/panel_items.h"
#include "render/views.h"

namespace sx::mainwindow {

using render::ItemFamily;

struct RegionCode {
  ItemFamily family = ItemFamily::kNone;
  int item = 0;
  bool None() const { return family == ItemFamily::kNone; }
  friend bool operator==(const RegionCode&, const RegionCode&) = default;
};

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
constexpr int kEditFormatTrack = 6, kEditOverwrite = 7, kEditSetBad = 8, kEditSetGood = 9;
}  // namespace item

// Half-open rectangle test: left <= x < left + w and top <= y < top + h.
bool PointInRect(int x, int y, int left, int top, int width, int height);
// The same test against a control's rectangle (window pixels).
bool PointInControl(Point p, const Rect& control);
// A screen point relative to the window's client top-left.
Point ScreenToWindow(Point screen, Point clientOrigin);

// The control-panel input area, `PicCentral`: 566 × 98 at client (3, bar top + 21) in the views
// that show the panel; in the other views it lies out of reach (top 10000) and Contains nothing.
Rect PanelInputRect(render::View view);
// Top of the panel input area, client y (10000 in the views without the panel).
int PanelInputTop(render::View view);
// Client point to panel coordinates: y relative to the panel input's top minus 21, so in the
// views without the panel every point lies far above the panel's regions.
Point ClientToPanel(Point client, render::View view);

// Press classifier: the selected mode's press rectangles, then the selector, then the tabs; the
// first hit wins; (0, 0) when none.
RegionCode PanelRegionAt(int px, int py, engine::Mode selectedMode);
// Hover classifier: the selected mode's hover rectangles, the selector, the tabs, then the window
// areas, the view buttons and the clocks. DISK SURFACE (7.1) is the client area above the bar:
// client x 0..571 and client y = py + barTop in 0 .. barTop - 1.
RegionCode HoverRegionAt(int px, int py, engine::Mode selectedMode, int barTop);
// The hover region under a client point in a view (the hint timer's classification). In the
// views without the panel only DISK SURFACE is found (the hint line is not drawn there).
RegionCode HoverRegionAtClient(Point client, render::View view, engine::Mode selectedMode);

// Selector item from panel x inside the selector: 4 at the left quarter .. 1 at the right.
int SelectorItemAt(int px);

// The small buttons of the button bar that the pointer tracker highlights or follows.
enum class BarButton { kNone, kClose, kView0, kView1, kView2, kView3, kDisk, kGo };
// The view buttons, left to right, and the view each one switches to.
struct ViewButton {
  BarButton button;
  render::View view;
};
inline constexpr std::array<ViewButton, 4> kViewButtons = {{
    {BarButton::kView0, render::View::kCentral},
    {BarButton::kView1, render::View::kSurface},
    {BarButton::kView2, render::View::kSmall},
    {BarButton::kView3, render::View::kFull},
}};
// The view a bar button switches to; nothing for a button that is no view button.
std::optional<render::View> ViewOfButton(BarButton button);
// The view button of a view.
BarButton ButtonOfView(render::View view);
// The control rectangle of a bar button in client pixels for a view (empty for kNone).
Rect BarButtonRect(BarButton button, render::View view);
// The bar button whose control holds the client point, kNone when none.
BarButton BarButtonAt(Point client, render::View view);

}  // namespace sx::mainwindow
