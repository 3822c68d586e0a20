#pragma once
// What a save does with the image its file already holds, so a save never leaves a worse one:
// an image of the disk in the drive (boot sector and FAT equal) with its map file gives its
// read sectors to the memory copy, and the save reads only the rest; an image of another disk
// is replaced only when the user agrees.
#include <string>

namespace sx::engine {

struct Session;

// Looks at the image at `target` (the file the save replaces) before the save writes anything.
// False when it holds another disk's image and the user keeps it: the save then ends with
// nothing written. A file that is no saved image, or none at all, is simply replaced.
bool TakeEarlierImage(Session& session, const std::string& target);

// "NAME holds an image of another disk.\r\nReplace it?"
std::string AnotherDiskText(const std::string& target);

}  // namespace sx::engine
