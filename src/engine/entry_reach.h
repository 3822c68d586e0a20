#pragma once
// The sectors the disk's directory entries reach, as far as the program knows the disk without
// asking the drive (the held sectors, the map's FAT): each entry's first cluster whatever the
// FAT says of it, and its chain as far as it is known. A save never skips them as free and never
// marks them bad, even where every FAT copy calls them free.
#include "engine/shared_state.h"

namespace sx::engine {

// `mapFatKnown`: the map's FAT entries were read in full. Nothing on a map without a layout.
PerSector<bool> SectorsEntriesReach(const SharedState& state, bool mapFatKnown);

// True when any of the `count` sectors from (track, head, sector) is reached.
bool AnyReached(const PerSector<bool>& reached, int track, int head, int sector, int count);

}  // namespace sx::engine
