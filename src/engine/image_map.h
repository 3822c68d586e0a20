#pragma once
// What the map file beside an image says about it, for the operations that use images: where
// the map file of an image is, which sectors the image holds as read, and whether that includes
// the disk's file system. The same rules for raw and saved images.
#include <string>

#include "disk/map_file.h"

namespace sx::engine {

// The map file of the image at imagePath: beside the file a symbolic link names, as the save
// writes it.
std::string ImageMapPath(const std::string& imagePath);

// The image's sector states, the image holding its first sectorsInFile sectors. Without a map
// file every sector the image holds counts as read (result kMissing); with one that cannot be
// used (kInvalid) none does. A sector the image does not hold is never read.
// The image is of a disk of `geometry`.
disk::MapFileContents ReadImageMap(const std::string& imagePath, int sectorsInFile,
                                   const disk::Geometry& geometry = disk::kImageGeometry);

// True when the states do not say that every sector from the boot sector to lastSystemSector
// (the root directory's last) was read. The program's own layout ends its system area at
// kLastRoot; a layout with a larger root directory ends it later.
bool LacksFileSystem(const disk::SectorStates& states, int lastSystemSector);

// "IMAGE has no map file: every sector counts as read".
std::string NoMapFileText(const std::string& imagePath);

extern const char* const kImageLacksFileSystemText;

}  // namespace sx::engine
