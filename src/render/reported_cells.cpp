/*
 * Chooses and draws the map cell for one sector's result, then returns its rectangle. Per-sector
 * views use the sector's own cell; compact views fold a track side into one, so head 1 lands in
 * the row of head 0, sector 2.
 */
#include "render/reported_cells.h"

#include <algorithm>

#include "render/map_cells.h"
#include "render/views.h"

namespace sx::render {

Rect ReportedCell(View view, int track, int head, int sector) {
  const bool own = PerSectorView(view);
  return Rect::FromSize(map_cell::Left(track),
                        map_cell::Top(own ? head : 0, own ? sector : head + 1), map_cell::kSize,
                        map_cell::kSize);
}

Rect DrawReportedTestCell(Surface& target, View view, const engine::SharedState& s, int track,
                          int head, int sector, engine::SectorTestCode code) {
  if (PerSectorView(view))
    DrawTestCell(target, track, head, sector, code);
  else
    DrawTestCell(target, track, 0, head + 1, engine::HighestTestState(s, track, head));
  return ReportedCell(view, track, head, sector);
}

Rect ReportedAreas::Draw(Surface& target, View view, engine::SectorAreaCode areaCode, int track,
                         int head, int sector) {
  // Noted in every view and before drawing, so the maximum below already includes this sector.
  areas_[geometry_.SectorNumberAt(track, head, sector)] = areaCode;
  if (PerSectorView(view)) {
    DrawAreaCell(target, areaCode, track, head, sector);
  } else {
    // Starts from the zero code and compares by numeric value; sectors count from 1.
    engine::SectorAreaCode highest{};
    for (int i = 1; i <= geometry_.sectorsPerSide; ++i)
      highest = std::max(highest, areas_[geometry_.SectorNumberAt(track, head, i)]);
    DrawAreaCell(target, highest, track, 0, head + 1);
  }
  return ReportedCell(view, track, head, sector);
}

}  // namespace sx::render
