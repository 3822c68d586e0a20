#pragma once
// The four views of the main window: which client rows the top part, the button bar and the
// control panel take, the empty map backgrounds and the window shape built from the mask.
#include "disk/geometry.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// Rows of one view, client pixels; every part spans columns 0..571.
struct ViewLayout {
  int topHeight;     // 32 (strip) or 284 (surface)
  int barTop;        // y0 of the panel coordinates
  bool panelShown;   // CENTRAL VIEW and FULL VIEW
  int clientHeight;  // rows of the client area
  int windowHeight;  // the window with its 1-pixel border row
};

constexpr int kClientWidth = 572;
constexpr int kSurfaceTopHeight = 284;
constexpr int kStripTopHeight = 32;

// The layout of view 0..3; false for any other value.
bool LayoutOfView(int view, ViewLayout& layout);
// Bar top of a view (32 or 284); -1 for a value outside 0..3.
int BarTop(int view);
// True in the views that show the control panel (0 and 3).
bool PanelShown(int view);
// Client size per view: 572 × 153, 310, 58, 405; {0, 0} outside 0..3.
struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
Size ClientSize(int view);

// Sector-map cell geometry: the outline of (track, head, sector) has its top-left at
// (7 track + 7, 130 head + 7 sector + 10); the compact views draw a side as (track, 0, head + 1).
namespace map_cell {
// The map is drawn for the 1.44 MB disk: one cell for each of its sectors.
inline constexpr const disk::Geometry& kDrawnGeometry = disk::kGeometry1440;
constexpr int kPitch = 7;
constexpr int kLeftBase = 7;
constexpr int kTopBase = 10;
constexpr int kHeadOffset = 130;
constexpr int kSize = 6;
constexpr int Left(int track) {
  return kPitch * track + kLeftBase;
}
constexpr int Top(int head, int sector) {
  return kHeadOffset * head + kPitch * sector + kTopBase;
}
}  // namespace map_cell

// Paints the empty map of the view at client (0, 0): the surface picture in views 1 and 3,
// the strip in views 0 and 2; nothing for other values.
void PaintTopBackground(Surface& target, const resources::Skin& skin, int view);

// The window region of a view in window pixels (client pixel (x, y) is window pixel
// (x + 1, y + 1)): the top part's full rectangle joined with one rectangle per run of pixels
// that are not `transparent` in mask rows 284..309 (bar only, views 1 and 2) or 284..404 (bar
// and panel, views 0 and 3), moved up by 252 rows in views 0 and 2. `transparent` -1 means
// white. Empty for a view outside 0..3.
constexpr long long kWhiteTransparent = -1;
Region BuildWindowRegion(const Surface& mask, int view, long long transparent);
// The same region in client pixels, as Window::SetShape takes it.
Region ClientShape(const Region& windowRegion);

}  // namespace sx::render
