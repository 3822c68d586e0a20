#pragma once
// What a disk that holds only its sectors 1..lastSector must change so that its directories and
// FAT describe exactly what it holds. Every cluster with a sector beyond lastSector counts as
// gone. An entry whose first cluster is gone is deleted (E5, its long-name parts too); an entry
// whose chain reaches a gone cluster keeps the clusters before it: the last one kept gets the
// end mark, a file's size becomes at most the bytes they hold. The clusters an entry no longer
// reaches become free, and so does everything a dropped directory held.
#include <cstdint>
#include <map>
#include <vector>

#include "disk/layout.h"
#include "disk/sector_source.h"

namespace sx::disk {

struct ClusterEntry {
  int cluster = 0;
  int entry = 0;  // the new FAT12 entry: 0 (free) or an end mark
};

struct ChainCut {
  std::map<int, SectorBytes> directorySectors;  // rewritten directory sectors by number
  std::vector<ClusterEntry> fatEntries;         // FAT entries to change
};

// The walk reads the directories and the FAT from `source`, which gives what the disk holds.
ChainCut CutChainsBeyond(const Layout& layout, SectorSource& source, int lastSector);

}  // namespace sx::disk
