/*
 * Turns the per-sector states of a disk, with the areas its FAT gives, into a text grid or a drawn
 * surface. AreasOf fills the areas from a sector source; the caller stores them in the picture
 * beside the states. SectorMark reduces both to one character, which the grid prints and the
 * counts tally, so those two agree. The drawing skips SectorMark and paints area and state as
 * separate layers. Sector numbers start at 1 throughout.
 */
#include "app/map_picture.h"

#include <array>

#include "disk/fat.h"
#include "disk/fat_entry.h"
#include "disk/fat_table.h"
#include "disk/layout.h"
#include "render/map_cells.h"
#include "render/views.h"

namespace sx::batch {

namespace {

// The disk of the map pictured: a map file's.
constexpr const char* kRowLabelBlank = "        ";  // as wide as "h0 s01  "

disk::SectorTestCode TestCodeOf(disk::SectorState state) {
  switch (state) {
    case disk::SectorState::kRead:
      return disk::SectorTestCode::kGood;
    case disk::SectorState::kUnreadable:
      return disk::SectorTestCode::kFailed;
    case disk::SectorState::kNotRead:
      break;
  }
  return disk::SectorTestCode::kNotTested;
}

}  // namespace

disk::PerSector<disk::SectorAreaCode> MapPicture::FreeAreas() {
  disk::PerSector<disk::SectorAreaCode> areas;
  areas.fill(disk::SectorAreaCode::kFree);
  return areas;
}

// Whatever cannot be learned stays free: every sector when the boot sector is unread or declares
// no usable layout, and a single cluster's sectors when its FAT entry has no value.
disk::PerSector<disk::SectorAreaCode> AreasOf(disk::SectorSource& source,
                                              const disk::Geometry& geometry) {
  disk::PerSector<disk::SectorAreaCode> areas = MapPicture::FreeAreas();
  const std::optional<disk::SectorBytes> boot = source.Sector(1);
  const std::optional<disk::Layout> layout =
      boot ? disk::ReadLayout(*boot, geometry) : std::nullopt;
  if (!layout) return areas;
  const disk::FatTable fat(*layout, source);
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    // System sectors are settled first, since they have no FAT entry to look up.
    if (const std::optional<disk::SectorAreaCode> system = disk::SystemAreaCode(*layout, n)) {
      areas[n] = *system;
      continue;
    }
    const int cluster = layout->ClusterOfSector(n);
    // Cluster 0 stands for a sector outside every cluster; it keeps the free code.
    if (cluster == 0) continue;
    if (const std::optional<int> entry = fat.Entry(cluster)) areas[n] = disk::AreaFromEntry(*entry);
  }
  return areas;
}

// A bad mark in the FAT outranks the read state, so an unreadable sector in a marked cluster shows
// 'B', not '-'. Retries matter only for sectors that were read.
char SectorMark(const MapPicture& picture, int n) {
  if (picture.areas[n] == disk::SectorAreaCode::kMarkedBad) return 'B';
  switch (picture.states[n]) {
    case disk::SectorState::kRead:
      return picture.retried.count(n) ? 'r' : '.';
    case disk::SectorState::kUnreadable:
      return '-';
    case disk::SectorState::kNotRead:
      break;
  }
  return '?';
}

std::string GridText(const MapPicture& picture) {
  const disk::Geometry& pictured = picture.states.DiskGeometry();
  std::string text = "track   ";
  // The tens digit stands above each tenth track: track 30 gives '3', tracks 31 to 39 give blanks.
  for (int track = 0; track < pictured.tracks; ++track)
    text += track % 10 == 0 ? static_cast<char>('0' + track / 10) : ' ';
  // With 80 tracks this drops the nine blanks after the '7' of track 70. The word "track" ensures
  // that a non-blank is found.
  text.erase(text.find_last_not_of(' ') + 1);
  text += "\n";
  text += kRowLabelBlank;
  for (int track = 0; track < pictured.tracks; ++track)
    text += static_cast<char>('0' + track % 10);
  text += "\n";
  for (int head = 0; head < pictured.heads; ++head) {
    for (int sector = 1; sector <= pictured.sectorsPerSide; ++sector) {
      char label[32];
      std::snprintf(label, sizeof label, "h%d s%02d  ", head, sector);
      text += label;
      for (int track = 0; track < pictured.tracks; ++track) {
        text += SectorMark(picture, pictured.SectorNumberAt(track, head, sector));
      }
      text += "\n";
    }
  }
  return text + GridCountsText(picture);
}

std::string GridCountsText(const MapPicture& picture) {
  // Indexed by the mark character itself; every mark is ASCII, so 128 slots suffice. Each sector
  // adds to one slot, so the five printed counts sum to the disk's sectors.
  std::array<int, 128> counts{};
  for (int n = 1; n <= picture.states.Sectors(); ++n)
    ++counts[static_cast<unsigned char>(SectorMark(picture, n))];
  std::string text =
      "legend: . read  r read after retries  - unreadable  ? not read  B marked bad\n";
  text += "sectors read " + std::to_string(counts['.']) + ", read after retries " +
          std::to_string(counts['r']) + ", unreadable " + std::to_string(counts['-']) +
          ", not read " + std::to_string(counts['?']) + ", marked bad " +
          std::to_string(counts['B']) + "\n";
  return text;
}

Surface DrawMapPicture(const MapPicture& picture) {
  const disk::Geometry& pictured = picture.states.DiskGeometry();
  // The far edge of the last cell plus a margin of kLeftBase. Tracks and heads count from 0, hence
  // the minus one, while sectors count from 1.
  const int width = render::map_cell::Left(pictured.tracks - 1) + render::map_cell::kSize +
                    render::map_cell::kLeftBase;
  const int height = render::map_cell::Top(pictured.heads - 1, pictured.sectorsPerSide) +
                     render::map_cell::kSize + render::map_cell::kLeftBase;
  Surface surface(width, height, Rgb(0, 0, 0));
  for (int track = 0; track < pictured.tracks; ++track)
    for (int head = 0; head < pictured.heads; ++head)
      for (int sector = 1; sector <= pictured.sectorsPerSide; ++sector) {
        const int n = pictured.SectorNumberAt(track, head, sector);
        // The area goes down first and the state is drawn after it, so the order decides what
        // stays visible where they overlap. Sectors read after retries are drawn like any other
        // read sector.
        render::DrawAreaCell(surface, picture.areas[n], track, head, sector);
        render::DrawTestCell(surface, track, head, sector, TestCodeOf(picture.states[n]));
      }
  return surface;
}

}  // namespace sx::batch
