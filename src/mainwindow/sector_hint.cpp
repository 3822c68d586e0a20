/*
 * Builds the hint line for the map cell under the pointer. The point is first matched against the
 * grid the map is drawn with, then the cell is checked against the real disk's geometry, and only
 * then is the holder's name looked up, turned into drawable characters, cut and centred.
 */
#include "mainwindow/sector_hint.h"

#include <cstdio>

#include "mainwindow/hints.h"
#include "render/glyph_face.h"
#include "render/views.h"

namespace sx::mainwindow {

namespace {

// Text style 1 draws codes 32..90: lower-case letters become capitals, anything else the
// drawer's own stand-in ("-"). A UTF-8 sequence counts as one character.
std::string HintCharacters(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
        ++i;
      out.push_back(static_cast<char>(render::kNoGlyphCode));
    } else if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else {
      out.push_back(static_cast<char>(render::DrawnCode(c)));
    }
  }
  return out;
}

}  // namespace

std::optional<disk::DiskPosition> MapCellAt(Point client, render::View view) {
  using namespace render::map_cell;
  if (view != render::View::kFull) return std::nullopt;
  const int column = client.x - kLeftBase;
  // Must precede the division, which rounds toward zero and would put columns just left of the map
  // in track 0.
  if (column < 0) return std::nullopt;
  const int track = column / kPitch;
  if (track >= kDrawnGeometry.tracks) return std::nullopt;
  for (int head = 0; head < kDrawnGeometry.heads; ++head) {
    const int row = client.y - Top(head, 1);
    // Above this head's first row; another head may still match.
    if (row < 0) continue;
    // Sectors count from 1: with a pitch of 7, rows 0 to 6 are sector 1 and row 7 starts sector 2.
    const int sector = row / kPitch + 1;
    if (sector <= kDrawnGeometry.sectorsPerSide) return disk::DiskPosition{track, head, sector};
  }
  return std::nullopt;
}

std::string SectorHintText(disk::DiskPosition position, std::string_view holder) {
  char place[16];
  std::snprintf(place, sizeof place, "T%02d H%d S%02d", position.track, position.head,
                position.sector);
  std::string text =
      HintCharacters(std::string(place) + (holder.empty() ? "" : " ") + std::string(holder));
  // Cut after conversion, when each character is one byte, so no UTF-8 sequence can be split.
  if (text.size() > static_cast<std::size_t>(kHintLineCharacters))
    text.resize(static_cast<std::size_t>(kHintLineCharacters));
  return text;
}

std::optional<std::string> SectorHintLineAt(Point client, const render::WindowState& state,
                                            bool mapFatKnown, engine::SectorNames& names) {
  if (!state.MainWindowActive) return std::nullopt;
  const std::optional<disk::DiskPosition> cell = MapCellAt(client, state.CurrentView);
  // A cell the disk does not have shows the map's background, and no hint.
  if (!cell || !render::CellOnDisk(state.geometry, cell->track, cell->head, cell->sector))
    return std::nullopt;
  const int sector = state.geometry.SectorNumberAt(cell->track, cell->head, cell->sector);
  return CenterHintText(SectorHintText(*cell, names.HolderName(state, mapFatKnown, sector)));
}

}  // namespace sx::mainwindow
