#pragma once
// What holds one sector of a walked disk: the boot sector, another reserved sector, a FAT copy,
// the root directory, a file or directory of the walk, or nothing known (free space, a cluster
// whose entry could not be read, sectors after the last cluster). For naming a bad sector in a
// report or a sector under the pointer.
#include <vector>

#include "disk/directory_walk.h"

namespace sx::disk {

struct SectorHolder {
  enum class Kind { kBootSector, kReserved, kFat, kRootDirectory, kEntry, kNothingKnown };
  Kind kind = Kind::kNothingKnown;
  int fatCopy = 0;  // kFat: 0 for the first copy
  int entry = -1;   // kEntry: index in the walk
  bool operator==(const SectorHolder&) const = default;
};

// `owners` is SectorOwners(walk).
SectorHolder HolderOf(const DirectoryWalk& walk, const std::vector<int>& owners, int sector);

}  // namespace sx::disk
