#pragma once
// Whether an image holds the disk in the drive: the boot sector that both have (read on the
// disk, read in the image's map) is compared byte for byte, every FAT sector both have entry by
// entry, a difference in bad marks alone accepted (marks a save wrote onto the disk while the
// image kept the FAT as read). A rescue taken
// up again (the terminal's save into OUT, the window's save into a NAME that holds an image)
// goes on only over an image of the same disk.
#include <cstdint>
#include <span>
#include <string>

#include "disk/map_file.h"
#include "disk/sector_source.h"

namespace sx::disk {

// How the disk in the drive differs from the whole-disk image `image` (its sectors' states in
// `states`) named `imageName` in the text; empty when they agree. `driveName`, when given, is what
// the text calls the drive (another rescue's image, when two are merged). The FAT sectors are those
// of the layout the image's own boot sector gives, else of the standard layout.
std::string DiskDifference(std::span<const std::uint8_t> image, const SectorStates& states,
                           const std::string& imageName, SectorSource& drive,
                           const std::string& driveName = {});

}  // namespace sx::disk
