#pragma once
// Whole files and their sectors as the terminal tests compare them: a raw image holds sector 1
// at byte 0, a saved image after its 31-byte header.
#include <cstddef>
#include <string>

namespace sx::testing {

constexpr int kImageSectorBytes = 512;
constexpr long kSavedImageHeaderBytes = 31;  // the saved image's magic and its end-of-text byte

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Sector n (from 1) of an image whose sector 1 starts `offset` bytes into `bytes`; empty when
// the image is too short to hold it.
std::string ImageSector(const std::string& bytes, int n, long offset);

}  // namespace sx::testing
