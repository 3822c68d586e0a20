/*
 * Reads whole files into byte strings and cuts single sectors out of them, with an empty string
 * for what isn't there.
 */
#include "support/image_bytes.h"

#include <fstream>
#include <sstream>

namespace sx::testing {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ImageSector(const std::string& bytes, int n, long offset) {
  // Sector 2 at offset 31 starts at 543, so bytes must hold 1055.
  const std::size_t at =
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(n - 1) * kImageSectorBytes;
  return at + kImageSectorBytes <= bytes.size() ? bytes.substr(at, kImageSectorBytes)
                                                : std::string();
}

}  // namespace sx::testing
