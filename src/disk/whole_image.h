#pragma once
// A disk image read whole into memory: a raw image (exactly 1,474,560 bytes) or a saved image
// (its header, then whole sectors from sector 1 on; a shorter one holds only its first sectors).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sx::disk {

struct WholeImage {
  std::vector<std::uint8_t> bytes;  // always the whole disk; sectors the file lacks are zeros
  int sectorsInFile = 0;            // sectors 1..sectorsInFile come from the file
  bool saved = false;               // the program's saved-image format, not a raw image
};

// Nothing, with the reason in `error`, when the file cannot be read or is neither a raw image of
// the disk's size nor a saved image.
std::optional<WholeImage> ReadWholeImage(const std::string& path, std::string& error);

}  // namespace sx::disk
