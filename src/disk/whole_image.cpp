/*
 * Loads an image file into one whole-disk buffer and notes which sectors the file really supplied.
 * ReadWholeImage tries the saved format by its magic, then a raw image by its exact size.
 * ReadMapOf takes the finished image and joins the map file's states with what that image holds.
 */
#include "disk/whole_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "disk/disk_format.h"
#include "disk/image_file.h"
#include "disk/layout.h"

namespace sx::disk {

std::optional<std::vector<std::uint8_t>> ReadImageFileBytes(const std::string& path) {
  struct stat st {};
  // Checked before opening, so a directory is refused and a pipe cannot block the open.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return file;
}

std::optional<WholeImage> SavedImageOf(std::span<const std::uint8_t> file, int firstSector,
                                       const Geometry& geometry) {
  if (!HasImageMagic(file)) return std::nullopt;
  WholeImage image;
  image.geometry = geometry;
  const Geometry& g = geometry;
  image.bytes.assign(static_cast<std::size_t>(g.Bytes()), 0);
  image.saved = true;
  // Keeps the offset and the remaining-sector count below within the disk.
  image.firstSector = std::clamp(firstSector, 1, g.Sectors());
  // A file that ends inside the header gives 0 here; the unsigned subtraction would wrap.
  const std::size_t data =
      file.size() > static_cast<std::size_t>(kImageDataStart) ? file.size() - kImageDataStart : 0;
  // Whole sectors only, and no more than fit before the disk's end: with 512-byte sectors 1300
  // data bytes give 2, and from sector 2879 of 2880 at most 2 fit.
  const std::size_t sectors =
      std::min<std::size_t>(data / std::size_t(g.sectorBytes),
                            static_cast<std::size_t>(g.Sectors() - image.firstSector + 1));
  if (sectors > 0)
    std::copy_n(file.begin() + kImageDataStart, sectors * std::size_t(g.sectorBytes),
                image.bytes.begin() + g.OffsetOfSector(image.firstSector));
  image.sectorsInFile = static_cast<int>(sectors);
  return image;
}

std::optional<WholeImage> ReadWholeImage(const std::string& path, std::string& error) {
  std::optional<std::vector<std::uint8_t>> file = ReadImageFileBytes(path);
  if (!file) {
    error = "cannot read " + path + " (not a file)";
    return std::nullopt;
  }
  // The magic decides before the size, so a file carrying it is never taken as raw.
  if (std::optional<WholeImage> saved = SavedImageOf(*file)) return saved;
  const std::optional<Geometry> geometry =
      GeometryOfImageBytes(static_cast<std::int64_t>(file->size()));
  if (!geometry) {
    error = path + " is neither a saved image nor a raw disk image (" +
            std::to_string(file->size()) + " bytes; a raw image of a " + KnownFormatNames() +
            " disk has " + KnownImageSizes() + ")";
    return std::nullopt;
  }
  WholeImage image;
  image.geometry = *geometry;
  image.bytes = std::move(*file);
  image.sectorsInFile = geometry->Sectors();
  return image;
}

void ForgetSectorsNotHeld(const WholeImage& image, SectorStates& states) {
  for (int n = 1; n <= states.Sectors(); ++n)
    if (!image.Holds(n)) states[n] = SectorState::kNotRead;
}

MapFileContents ReadMapOf(const WholeImage& image, const std::string& mapPath) {
  MapFileContents map = ReadMapFile(mapPath, image.geometry);
  if (map.result != MapRead::kRead) map.states = AllSectors(SectorState::kRead, image.geometry);
  // Must follow the fallback above, which marks even sectors the file lacks as read.
  ForgetSectorsNotHeld(image, map.states);
  return map;
}

}  // namespace sx::disk
