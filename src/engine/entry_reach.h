#pragma once
// The sectors a disk's directory entries reach, whatever the FAT says of them: each entry's
// first cluster and its chain as far as it is known; where the chain breaks off (a free link, a
// FAT sector no copy gave) a file also reaches the clusters its size fills on from its first
// cluster, as a file written in one piece lies. No save skips them as free, no load leaves their
// side out, no mark marks them bad, even where every FAT copy calls them free.
#include "disk/layout.h"
#include "disk/sector_source.h"
#include "engine/shared_state.h"

namespace sx::engine {

struct Session;

// What the entries of the file system `source` holds in `layout` reach.
PerSector<bool> SectorsEntriesReach(const disk::Layout& layout, disk::SectorSource& source);

// The same, as far as the program knows the disk without asking the drive (the held sectors,
// the map's FAT). `mapFatKnown`: the map's FAT entries were read in full. Nothing on a map
// without a layout.
PerSector<bool> SectorsEntriesReach(const SharedState& state, bool mapFatKnown);

// True when any of the `count` sectors from (track, head, sector) is reached.
bool AnyReached(const disk::Geometry& geometry, const PerSector<bool>& reached, int track, int head,
                int sector, int count);

// Marks bad the free clusters of the `count` sectors from (track, head, sector) that no entry
// in `reached` reaches.
void MarkUnreachedBad(Session& session, const PerSector<bool>& reached, disk::DiskPosition at,
                      int count);

// The marks of SCAN and EDIT: as MarkUnreachedBad, the entries read from the held sectors, the
// sectors read since the disk check and, for the rest, the drive (the device must be open).
// Found once an operation (and again after a disk change), at the first free sector to mark.
void MarkTransferBadUnlessReached(Session& session, disk::DiskPosition at, int count);

}  // namespace sx::engine
