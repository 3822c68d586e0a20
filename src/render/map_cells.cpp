/*
 * Paints the sector map from the shared state, either one cell per sector or, in the compact
 * views, one cell per track side. RedrawSectorMap lays down the backdrop and then the cells;
 * DrawTransferCells updates only the outlines of one transfer. Both end in DrawTestCell, which
 * draws just the outline, while DrawAreaCell fills just the inner square, so either part of a cell
 * can change without the other. The compact views reuse the same cell positions by passing head 0
 * and sector head + 1.
 */
#include "render/map_cells.h"

#include "render/views.h"

namespace sx::render {

bool PerSectorView(View view) {
  return view == render::View::kSurface || view == render::View::kFull;
}

void DrawAreaCell(Surface& target, engine::SectorAreaCode areaCode, int track, int head,
                  int sector) {
  // This checks against the fixed geometry the map is laid out for, not the geometry of the
  // current disk; callers check that one themselves where it matters.
  if (!CellOnDisk(map_cell::kDrawnGeometry, track, head, sector)) return;  // no cell there
  const int x0 = map_cell::Left(track);
  const int y0 = map_cell::Top(head, sector);
  const Color c = AreaColor(areaCode);
  target.SetDrawColor(c);
  target.SetFillColor(c);
  target.SetFillStyle(FillStyle::Solid);
  // Drawing and fill colour are equal, so the box is one plain 4 x 4 square that stays inside the
  // 6 x 6 outline.
  target.Box(x0 + cell::kAreaNear, y0 + cell::kAreaNear, x0 + cell::kAreaFar, y0 + cell::kAreaFar);
}

void DrawTestCell(Surface& target, int track, int head, int sector, engine::SectorTestCode code) {
  if (!CellOnDisk(map_cell::kDrawnGeometry, track, head, sector)) return;  // no cell there
  const int x0 = map_cell::Left(track);
  const int y0 = map_cell::Top(head, sector);
  // A code without a colour still gets its outline, in whatever drawing colour the surface had
  // before.
  if (const auto c = TestColor(code)) target.SetDrawColor(*c);
  // Without the transparent style the box would be filled and would cover the area square already
  // drawn inside it.
  target.SetFillStyle(FillStyle::Transparent);
  target.Box(x0, y0, x0 + cell::kOutlineFar, y0 + cell::kOutlineFar);
}

void DrawTransferCells(Surface& target, const WindowState& s, int track, int head, int sector,
                       engine::SectorTestCode code) {
  if (PerSectorView(s.CurrentView)) {
    const int count = engine::SectorsPerTransfer(s);
    for (int i = 0; i < count; ++i) {
      // A transfer's run ends at its side's last sector: the cells past it are not on the disk.
      if (CellOnDisk(s.geometry, track, head, sector + i))
        DrawTestCell(target, track, head, sector + i, code);
    }
  } else {
    // Side 1 of a track becomes sector 2 of head 0. The state is read from the map, so a new
    // result has to be stored there before this call to show up.
    DrawTestCell(target, track, 0, head + 1, engine::HighestTestState(s, track, head));
  }
}

void RedrawSectorMap(Surface& target, const WindowState& s, const MapBackdrop& backdrop) {
  const disk::Geometry& geometry = s.geometry;
  // Either callback may be left empty, and calling an empty std::function would throw. Without a
  // painted background, old cells of sectors that are now free and untested stay visible, since
  // the loop below skips them.
  if (backdrop.paintBackground) backdrop.paintBackground(target, s.CurrentView);
  if (backdrop.drawCursors) backdrop.drawCursors();
  const bool perSector = PerSectorView(s.CurrentView);
  for (int track = 0; track < geometry.tracks; ++track) {
    for (int head = 0; head < geometry.heads; ++head) {
      if (perSector) {
        // Sectors count from 1, while tracks and heads count from 0.
        for (int sector = 1; sector <= geometry.sectorsPerSide; ++sector) {
          if (!CellOnDisk(geometry, track, head, sector)) continue;  // no cell on the map
          const int n = geometry.SectorNumberAt(track, head, sector);
          // The two parts are tested separately: a free sector that failed its test gets only an
          // outline, and a used but untested one only its square.
          if (s.SectorArea[n] != engine::SectorAreaCode::kFree)
            DrawAreaCell(target, s.SectorArea[n], track, head, sector);
          if (s.SectorTest[n] != engine::SectorTestCode::kNotTested)
            DrawTestCell(target, track, head, sector, s.SectorTest[n]);
        }
      } else {
        // One cell stands for the whole side here, so it shows the highest area code and the
        // highest test state found on it, which may come from different sectors.
        const engine::SectorAreaCode a = engine::HighestAreaCode(s, track, head, 0);
        const engine::SectorTestCode t = engine::HighestTestState(s, track, head);
        if (a != engine::SectorAreaCode::kFree) DrawAreaCell(target, a, track, 0, head + 1);
        if (t != engine::SectorTestCode::kNotTested) DrawTestCell(target, track, 0, head + 1, t);
      }
    }
  }
}

}  // namespace sx::render
