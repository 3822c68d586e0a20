#pragma once
// What the map file beside a saved image says about it, for the operations that use images:
// where the map file of an image is, and whether the image holds the disk's file system.
#include <string>

#include "disk/map_file.h"

namespace sx::engine {

// The map file of the image at imagePath: beside the file a symbolic link names, as the save
// writes it.
std::string ImageMapPath(const std::string& imagePath);

// The image's sector states; an image without a map file, or with one that cannot be used,
// counts as not read at all.
disk::MapFileContents ReadImageMap(const std::string& imagePath);

// True when the image's map does not say that every sector from the boot sector to
// lastSystemSector (the root directory's last) was read. The program's own layout ends its
// system area at kLastRoot; a layout with a larger root directory ends it later.
bool ImageLacksFileSystem(const std::string& imagePath, int lastSystemSector);

extern const char* const kImageLacksFileSystemText;

}  // namespace sx::engine
