#include "disk/whole_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "disk/image_file.h"
#include "disk/layout.h"

namespace sx::disk {

std::optional<WholeImage> ReadWholeImage(const std::string& path, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot read " + path + " (not a file)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  WholeImage image;
  image.bytes.assign(static_cast<std::size_t>(kDiskBytes), 0);
  const std::size_t magicLength = std::strlen(kImageMagic);
  if (file.size() >= static_cast<std::size_t>(kImageDataStart) &&
      std::memcmp(file.data(), kImageMagic, magicLength) == 0) {
    image.saved = true;
    const std::size_t sectors =
        std::min<std::size_t>((file.size() - kImageDataStart) / kSectorBytes, kDiskSectors);
    std::copy_n(file.begin() + kImageDataStart, sectors * kSectorBytes, image.bytes.begin());
    image.sectorsInFile = static_cast<int>(sectors);
    return image;
  }
  if (file.size() != static_cast<std::size_t>(kDiskBytes)) {
    error = path + " is neither a saved image nor a raw 1.44 MB disk image (" +
            std::to_string(file.size()) + " bytes; a raw image has 1474560)";
    return std::nullopt;
  }
  image.bytes = std::move(file);
  image.sectorsInFile = kDiskSectors;
  return image;
}

}  // namespace sx::disk
