#pragma once
// The sector-map cells on the main window's surface: an inner filled square in the sector's
// area colour and an outer outline in its test state's (or a drawn-only cell code's) colour.
// Views 1 and 3 show one cell per sector; views 0 and 2 one cell per track side, drawn as the
// cell of (track, head 0, sector head + 1). The drawers read the shared state and decide
// nothing. The main window draws them for the engine's display.
#include <functional>
#include <optional>

#include "engine/shared_state.h"
#include "render/color.h"
#include "render/map_colors.h"
#include "render/surface.h"
#include "render/view_state.h"

namespace sx::render {

// Cell parts relative to the outline's top-left corner (x0, y0), both corners included.
namespace cell {
constexpr int kOutlineFar = 5;  // outline (x0, y0) .. (x0 + 5, y0 + 5)
constexpr int kAreaNear = 1;    // area square (x0 + 1, y0 + 1) .. (x0 + 4, y0 + 4)
constexpr int kAreaFar = 4;
}  // namespace cell

// True in the views with one cell per sector (SURFACE VIEW and FULL VIEW).
bool PerSectorView(View view);

void DrawAreaCell(Surface& target, engine::SectorAreaCode areaCode, int track, int head,
                  int sector);
void DrawTestCell(Surface& target, int track, int head, int sector, engine::SectorTestCode code);
// A transfer's outlines: in the per-sector views every sector of the transfer with `code`; in
// the compact views the side's cell with the side's highest stored state (`code` not shown).
void DrawTransferCells(Surface& target, const WindowState& s, int track, int head, int sector,
                       engine::SectorTestCode code);

// What the whole-map redraw draws before the cells: the empty map of the current view, then
// the slider's cursors over it.
struct MapBackdrop {
  std::function<void(Surface&, View view)> paintBackground;
  std::function<void()> drawCursors;
};

// The whole map for CurrentView: the backdrop, then every cell that is not free and untested
// (the empty map already shows those).
void RedrawSectorMap(Surface& target, const WindowState& s, const MapBackdrop& backdrop);

}  // namespace sx::render
