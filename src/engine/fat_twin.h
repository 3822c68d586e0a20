#pragma once
// The last chance of a FAT sector the save could not read: the same offset in the other FAT
// copy, taken from the memory copy or, when not held, read from the disk there and then. The
// twin stands in only where the copies agree (as the FAT load compared them), and the sector
// stays unread: the image holds the twin's bytes, so it mounts, but its map file calls the
// sector unreadable and a later save tries it again.

#include "disk/bios.h"

namespace sx::engine {

struct Session;

// For each FAT sector of the abandoned transfer (count sectors from track/head/sector) that is
// not held, while the disk's FAT copies agree: its twin, read now (and held) when not held,
// becomes its contents in the memory copy, and the sector is listed in
// EngineState::FatStandIns; it is not held. Returns the failing status of a twin read that met
// a disk change (6), else 0; other failures leave the sector lost.
// With `readTwins` false a twin not held is not read (it failed in this run already): the
// sector is lost.
disk::Status TakeFatSectorsFromTwins(Session& session, int track, int head, int sector, int count,
                                     bool readTwins = true);

}  // namespace sx::engine
