#pragma once
// Emptying the root directory wherever an empty FAT is written, so that no directory entry is
// left pointing at clusters the new FAT calls free.

#include <string_view>

#include "disk/boot_sector.h"
#include "disk/disk_io.h"
#include "disk/sector_map.h"

namespace sx::disk {

// Zeros over the root directory, sectors 20..33 (track 0, head 1, sectors 2..15), in two writes
// of seven sectors; a disk change or a write-protected disk met by the first stops it. Uses the
// buffer. True when both writes succeeded. The device must be open.
// A `label` other than kNoVolumeLabel is written as the directory's first entry, as FAT keeps
// it beside the boot sector's.
bool ClearRootDirectory(DiskIo& io, std::string_view label = kNoVolumeLabel);

// Head 0 of track 0 got a fresh boot sector and an empty FAT without the second copy's last
// sector, and head 1 is not formatted after it: writes that sector (19) from the map and clears
// the root directory; nothing more after a disk change or a write-protected answer. The device must
// be open.
void CompleteSystemAreaOnHead1(DiskIo& io, const SectorMap& state);

}  // namespace sx::disk
