#include "engine/entry_reach.h"

#include "disk/directory_walk.h"
#include "engine/held_sector_source.h"

namespace sx::engine {

PerSector<bool> SectorsEntriesReach(const SharedState& state, bool mapFatKnown) {
  PerSector<bool> reached{};
  if (!state.DiskLayout) return reached;
  HeldSectorSource source(state, mapFatKnown);
  const disk::DirectoryWalk walk = disk::WalkDirectories(*state.DiskLayout, source);
  for (const disk::WalkedEntry& entry : walk.entries)
    for (const int n : entry.sectors)
      reached[n] = true;
  return reached;
}

bool AnyReached(const PerSector<bool>& reached, int track, int head, int sector, int count) {
  for (int i = 0; i < count; ++i)
    if (reached[SectorNumber(track, head, sector + i)]) return true;
  return false;
}

}  // namespace sx::engine
