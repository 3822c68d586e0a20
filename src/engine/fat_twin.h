#pragma once
// The last chance of a FAT sector the save could not read: the same offset in the other FAT
// copy, taken from the memory copy or, when not held, read from the disk there and then.

#include "disk/bios.h"

namespace sx::engine {

struct Session;

// For each FAT sector of the abandoned transfer (count sectors from track/head/sector) that is
// not held: its twin, read now when not held, becomes its contents (both then held). Returns
// the failing status of a twin read that met a disk change (6), else 0; other failures leave
// the sector lost.
disk::Status TakeFatSectorsFromTwins(Session& session, int track, int head, int sector, int count);

}  // namespace sx::engine
