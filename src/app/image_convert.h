#pragma once
// --export-img and --import-img: between the program's saved images and raw disk images, so a
// rescued disk opens in mtools and emulators and a raw image can be written back with RECOVER.
#include <string>

namespace sx {

struct ConvertResult {
  int exitCode = 0;     // 0 done, 2 a file cannot be used
  std::string message;  // what was done, or what went wrong
};

// A saved image to a raw image; a saved image shorter than a whole disk is padded with zero
// sectors and the message says how many were missing. The raw image's map file (OUT.img.map)
// then claims what the saved image's does: none is left when the saved image has none.
ConvertResult ExportRawImage(const std::string& savedPath, const std::string& rawPath);
// A raw image of exactly 1,474,560 bytes to a saved image, whose map file claims what the raw
// image's map file (X.img.map) claims: every sector when it has none (the message says so).
ConvertResult ImportRawImage(const std::string& rawPath, const std::string& savedPath);

// Why the file at rawPath cannot be a raw disk image (not a regular file, not the size of a
// disk format the program knows, disk_format.h); "" when it can.
std::string RawImageRefusal(const std::string& rawPath);

}  // namespace sx
