#pragma once
// The cells the engine's per-sector results are drawn in. The engine reports every sector
// whatever the window shows; the window chooses the cell: in the per-sector views the sector's
// own, in the compact views the one cell of its track side (drawn as the cell of (track,
// head 0, sector head + 1)).
#include "engine/shared_state.h"
#include "render/geometry.h"
#include "render/surface.h"
#include "render/views.h"

namespace sx::render {

// The cell of the view a sector's result goes into, in client pixels.
Rect ReportedCell(View view, int track, int head, int sector);

// A sector's test state or drawn-only code: its own outline in the per-sector views; in the
// compact views the side's outline in the side's highest stored state (`code` not shown, so a
// transfer under way leaves the side as it was recorded). Returns the cell drawn.
Rect DrawReportedTestCell(Surface& target, View view, const engine::SharedState& s, int track,
                          int head, int sector, engine::SectorTestCode code);

// The area each sector was last reported with, so that a compact view's side cell shows the
// highest of its side even where the report runs ahead of the map (a load shows the image's
// areas while the map keeps the disk's until the reload). The whole map's redraw starts it afresh.
class ReportedAreas {
 public:
  void Reset(const engine::SharedState& s) {
    areas_ = s.SectorArea;
    geometry_ = s.geometry;
  }
  // Notes a sector's area and draws it: its own inner square in the per-sector views, the
  // side's in the compact views with the highest area noted for the side. Returns the cell drawn.
  Rect Draw(Surface& target, View view, engine::SectorAreaCode areaCode, int track, int head,
            int sector);

 private:
  engine::PerSector<engine::SectorAreaCode> areas_{};
  disk::Geometry geometry_ = map_cell::kDrawnGeometry;  // the map's, from the last Reset
};

}  // namespace sx::render
