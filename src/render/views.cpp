/*
 * Looks up which rows a view takes, and from them derives the client size, the empty map and the
 * window's shape. The four layouts sit in one table that is reached through LayoutOfView, so a
 * value that names no view is refused in one place and each caller turns that into -1, false, an
 * empty result or no painting. BuildWindowRegion works in window pixels, and ClientShape moves its
 * result by one pixel to client pixels, so that step must be applied exactly once.
 */
#include "render/views.h"

#include <algorithm>
#include <array>

#include "resources/skin.h"
#include "resources/skin_palette.h"

namespace sx::render {
namespace {

// Indexed by ToNumber(view), so the rows must keep the order of the enum's numbers. The heights
// add up: 284 + 26 bar rows = 310, and 95 panel rows more give 405.
constexpr std::array<ViewLayout, 4> kViews = {{
    {kStripTopHeight, 32, true, 153, 154},      // CENTRAL VIEW: strip, bar, panel
    {kSurfaceTopHeight, 284, false, 310, 311},  // SURFACE VIEW: surface, bar
    {kStripTopHeight, 32, false, 58, 59},       // SMALL VIEW: strip, bar
    {kSurfaceTopHeight, 284, true, 405, 406},   // FULL VIEW: surface, bar, panel
}};

// Mask rows that shape the bar and the panel.
constexpr int kMaskFirstRow = 284;
constexpr int kMaskLastBarRow = 309;
constexpr int kMaskLastPanelRow = 404;
constexpr int kStripShift = 252;  // mask row 284 follows the 32-row strip
constexpr Color kWhite = 0xFFFFFF;

}  // namespace

bool LayoutOfView(View view, ViewLayout& layout) {
  const int index = ToNumber(view);
  // Tested while the index is still signed, so a negative value is caught before the cast to
  // size_t. On failure `layout` stays untouched.
  if (index < 0 || index >= static_cast<int>(kViews.size())) return false;
  layout = kViews[static_cast<std::size_t>(index)];
  return true;
}

int BarTop(View view) {
  ViewLayout l{};
  return LayoutOfView(view, l) ? l.barTop : -1;
}

bool PanelShown(View view) {
  ViewLayout l{};
  return LayoutOfView(view, l) && l.panelShown;
}

Size ClientSize(View view) {
  ViewLayout l{};
  if (!LayoutOfView(view, l)) return {};
  return {kClientWidth, l.clientHeight};
}

void PaintTopBackground(Surface& target, const resources::Skin& skin, View view,
                        const disk::Geometry& disk) {
  ViewLayout l{};
  if (!LayoutOfView(view, l)) return;
  const bool perSector = l.topHeight == kSurfaceTopHeight;
  target.Copy(
      skin.CentralPics(perSector ? resources::central::kSurface : resources::central::kStrip), 0,
      0);
  if (!perSector) return;
  namespace cell = map_cell;
  for (int track = 0; track < cell::kDrawnGeometry.tracks; ++track) {
    for (int head = 0; head < cell::kDrawnGeometry.heads; ++head) {
      for (int sector = 1; sector <= cell::kDrawnGeometry.sectorsPerSide; ++sector) {
        // The picture already shows all the drawn cells, so only the missing ones are painted
        // over. Sector 10 of track 0, head 0 covers columns 7..12 and rows 80..85; the one-pixel
        // gap to the next cell stays.
        if (CellOnDisk(disk, track, head, sector)) continue;
        const int x0 = cell::Left(track), y0 = cell::Top(head, sector);
        target.FillRect(Rect::FromSize(x0, y0, cell::kSize, cell::kSize),
                        resources::palette::kMapBack);
      }
    }
  }
}

bool CellOnDisk(const disk::Geometry& disk, int track, int head, int sector) {
  const disk::Geometry& drawn = map_cell::kDrawnGeometry;
  // The smaller limit counts: 9 sectors against 18 drawn ends at sector 9, and a disk with more
  // tracks than the map gets no cells beyond it.
  return track >= 0 && track < std::min(disk.tracks, drawn.tracks) && head >= 0 &&
         head < std::min(disk.heads, drawn.heads) && sector >= 1 &&
         sector <= std::min(disk.sectorsPerSide, drawn.sectorsPerSide);
}

Region BuildWindowRegion(const Surface& mask, View view, long long transparent) {
  ViewLayout l{};
  if (!LayoutOfView(view, l)) return {};
  const Color clear = transparent == kWhiteTransparent ? kWhite : static_cast<Color>(transparent);
  const int lastRow = l.panelShown ? kMaskLastPanelRow : kMaskLastBarRow;
  const int shift = l.topHeight == kStripTopHeight ? kStripShift : 0;
  const int w = mask.Width();

  Region region;
  // The top part is always a full rectangle: window pixels x 1..W, y 1..T.
  region.Add(Rect{1, 1, w + 1, l.topHeight + 1});
  for (int r = kMaskFirstRow; r <= lastRow; ++r) {
    int c = 0;
    while (c < w) {
      while (c < w && mask.GetPixel(c, r) == clear)
        ++c;
      if (c >= w) break;
      const int c1 = c;
      while (c < w && mask.GetPixel(c, r) != clear)
        ++c;
      const int c2 = c - 1;
      // Columns c1..c2 are inclusive and the rectangle is half-open, hence + 2 on the right. With
      // the strip, a run over columns 0..571 of mask row 284 becomes {1, 33, 573, 34}, directly
      // below the top part's last row 32.
      region.Add(Rect{c1 + 1, r + 1 - shift, c2 + 2, r + 2 - shift});
    }
  }
  return region;
}

Region ClientShape(const Region& windowRegion) {
  return windowRegion.Offset(-1, -1);
}

}  // namespace sx::render
