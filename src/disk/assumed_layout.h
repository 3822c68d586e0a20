#pragma once
// The layout a disk is taken to have when its boot sector is lost: a standard layout of its
// format, where the FAT that layout places begins as a FAT12 of that format does. The
// directories can then still be walked and the damage named.
#include <optional>

#include "disk/layout.h"
#include "disk/sector_source.h"

namespace sx::disk {

// `candidate` when a copy of its FAT, where `candidate` puts it, begins with its media byte and
// FF FF (the first two FAT12 entries of that disk); nothing otherwise. `copy` (when given) gets
// the copy found so, 0-based.
std::optional<Layout> AssumedLayout(const Layout& candidate, SectorSource& source,
                                    int* copy = nullptr);

}  // namespace sx::disk
