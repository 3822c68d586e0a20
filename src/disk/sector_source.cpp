#include "disk/sector_source.h"

#include <algorithm>

namespace sx::disk {

ImageSectorSource::ImageSectorSource(std::span<const std::uint8_t> image,
                                     const SectorConditions* conditions)
    : image_(image), conditions_(conditions) {}

std::optional<SectorBytes> ImageSectorSource::Sector(int sectorNumber) {
  if (sectorNumber < 1 || sectorNumber > kDiskSectors) return std::nullopt;
  if (conditions_ && (*conditions_)[sectorNumber - 1] != SectorCondition::kRead)
    return std::nullopt;
  const std::size_t start = std::size_t(sectorNumber - 1) * kSectorBytes;
  if (image_.size() < start + kSectorBytes) return std::nullopt;
  SectorBytes bytes;
  std::copy_n(image_.begin() + start, kSectorBytes, bytes.begin());
  return bytes;
}

}  // namespace sx::disk
