#pragma once
// A disk image read whole into memory: a raw image (exactly the size of a disk format the
// program knows, whose geometry it then has) or a saved image (its header, then whole sectors of
// a 1.44 MB disk; a shorter one holds only its first sectors), with what the
// map file beside it says of those sectors. The one reader of image files for the terminal's
// commands (files, the continued save, --export-img).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/map_file.h"

namespace sx::disk {

struct WholeImage {
  Geometry geometry = kImageGeometry;  // the disk's
  std::vector<std::uint8_t> bytes;     // always the whole disk; sectors the file lacks are zeros
  int firstSector = 1;                 // the disk sector the file's first sector is
  int sectorsInFile = 0;               // sectors firstSector.. come from the file
  bool saved = false;                  // the program's saved-image format, not a raw image
  // Sector n (1..geometry.Sectors()) comes from the file.
  bool Holds(int n) const { return n >= firstSector && n < firstSector + sectorsInFile; }
};

// Every byte of a regular file; nothing when it is not one or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadImageFileBytes(const std::string& path);

// The sectors of a saved image from the whole file's bytes, the file's first sector being disk
// sector `firstSector`; nothing when the file does not start with the saved image's magic.
// The disk is of `geometry` (a saved image the program keeps holds a 1.44 MB disk; the terminal
// save's runs hold the disk in the drive).
std::optional<WholeImage> SavedImageOf(std::span<const std::uint8_t> file, int firstSector = 1,
                                       const Geometry& geometry = kImageGeometry);

// A raw or saved image read whole. Nothing, with the reason in `error`, when the file cannot be
// read or is neither a raw image of a disk format's size nor a saved image.
std::optional<WholeImage> ReadWholeImage(const std::string& path, std::string& error);

// The sectors the file lacks are not read, whatever `states` said of them.
void ForgetSectorsNotHeld(const WholeImage& image, SectorStates& states);

// The map file at `mapPath` for `image`, the sectors the file lacks not read. Without a map file
// there or with one that cannot be used (result kMissing, kInvalid), the states are the file's
// own: its sectors read, the others not read.
MapFileContents ReadMapOf(const WholeImage& image, const std::string& mapPath);

}  // namespace sx::disk
