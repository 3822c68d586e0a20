#pragma once
// The system-area writes of the formats and of EDIT: a track-side format that lays down the
// boot sector, an empty FAT and an empty root directory on track 0, and the buffer (and, over
// the system area, the map and the FAT on the disk) made ready for an EDIT overwrite.
#include "disk/bios.h"

namespace sx::engine {

struct Session;

// Formats one track side; on track 0 lays down the system area whatever the status (head 0:
// boot sector, data area cleared with keepBad, WriteFat(false); head 1: sector 19 and the root
// directory zeroed); nothing more is written once a request has answered 6 (disk changed) or a
// write 3 (write protected). Returns the status of the format request. The device must be
// open.
disk::Status FormatTrack(Session& session, int track, int head, bool keepBad);

// Prepares the buffer (and, when the range touches sectors 2..33, the map and the FAT on the
// disk) for overwriting count sectors from (track, head, sector). False when the disk refused
// the FAT as write-protected ("The disk is write-protected." shown): nothing more is to be
// written. The device must be open.
bool PrepareOverwrite(Session& session, int track, int head, int sector, int count, bool keepBad);

}  // namespace sx::engine
