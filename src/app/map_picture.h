#pragma once
// The picture of a rescue's map for the terminal: a grid of one column per track and one row per
// head and sector, one character a sector, as the flux tools print a disk; and the same map drawn
// as a PNG with the window's sector-map cells. What each sector shows comes from what is known
// of it: its map state, whether it was read only after retries (a run knows that, a map file does
// not) and its area in the FAT (bad marks), where a FAT could be read.
#include <set>
#include <string>

#include "disk/map_file.h"
#include "disk/sector_map.h"
#include "disk/sector_source.h"
#include "render/surface.h"

namespace sx::batch {

struct MapPicture {
  disk::SectorStates states = disk::AllSectors(disk::SectorState::kNotRead);
  std::set<int> retried;  // sectors read good only after retries
  // Index 1..the last sector; free where no FAT tells.
  disk::PerSector<disk::SectorAreaCode> areas = FreeAreas();

  static disk::PerSector<disk::SectorAreaCode> FreeAreas();
};

// The sectors' areas from the FAT `source` holds, in the layout its boot sector declares: the
// system area by the layout, each data sector by its cluster's entry (free where the entry is not
// available). All free when the boot sector is not available or declares no FAT12 layout.
// The disk is of `geometry`.
disk::PerSector<disk::SectorAreaCode> AreasOf(disk::SectorSource& source,
                                              const disk::Geometry& geometry);

// The character of sector n: 'B' marked bad in the FAT, else '.' read, 'r' read after
// retries, '-' unreadable, '?' not read.
char SectorMark(const MapPicture& picture, int n);

// The grid: a ruler of track numbers, then rows "h0 s01" .. "h1 s18" of 80 characters, then the
// legend and the count of each character.
std::string GridText(const MapPicture& picture);
// The grid's last two lines alone: the legend and the count of each character.
std::string GridCountsText(const MapPicture& picture);

// The map drawn as the window's SURFACE VIEW cells: each sector's area colour inside, its state's
// outline colour (good, bad, not tested) around it, on a black ground.
Surface DrawMapPicture(const MapPicture& picture);

}  // namespace sx::batch
