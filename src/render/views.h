#pragma once
// The four views of the main window: which client rows the top part, the button bar and the
// control panel take, the empty map backgrounds and the window shape built from the mask.
#include <array>

#include "disk/geometry.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::resources {
class Skin;
}

namespace sx::render {

// The four views, in the order of their buttons on the bar. The numbers are the ones the state
// dump prints.
enum class View { kCentral = 0, kSurface = 1, kSmall = 2, kFull = 3 };
inline constexpr std::array<View, 4> kAllViews = {View::kCentral, View::kSurface, View::kSmall,
                                                  View::kFull};
constexpr int ToNumber(View view) {
  return static_cast<int>(view);
}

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

// The layout of a view; false for a value that names none.
bool LayoutOfView(View view, ViewLayout& layout);
// Bar top of a view (32 or 284); -1 for a value that names none.
int BarTop(View view);
// True in the views that show the control panel (CENTRAL and FULL VIEW).
bool PanelShown(View view);
// Client size per view: 572 × 153, 310, 58, 405; {0, 0} for a value that names none.
struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
Size ClientSize(View view);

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

// Paints the empty map of the view at client (0, 0) for the disk: the surface picture in SURFACE
// and FULL VIEW, the strip in CENTRAL and SMALL VIEW; nothing for other values. In the
// per-sector views the cells of sectors the disk does not have (sectors 10 to 18 of a 720 KB
// disk's sides) are the map's background: not on the disk.
void PaintTopBackground(Surface& target, const resources::Skin& skin, View view,
                        const disk::Geometry& disk);
// Whether the map has a cell for (track, head, sector) of the disk: the cells of the drawn
// geometry that the disk also has.
bool CellOnDisk(const disk::Geometry& disk, int track, int head, int sector);

// The window region of a view in window pixels (client pixel (x, y) is window pixel
// (x + 1, y + 1)): the top part's full rectangle joined with one rectangle per run of pixels
// that are not `transparent` in mask rows 284..309 (bar only: SURFACE and SMALL VIEW) or 284..404
// (bar and panel: CENTRAL and FULL VIEW), moved up by 252 rows in the views with the strip.
// `transparent` -1 means white. Empty for a value that names no view.
constexpr long long kWhiteTransparent = -1;
Region BuildWindowRegion(const Surface& mask, View view, long long transparent);
// The same region in client pixels, as Window::SetShape takes it.
Region ClientShape(const Region& windowRegion);

}  // namespace sx::render
