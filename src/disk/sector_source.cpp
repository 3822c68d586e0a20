/*
 * Serves single sectors by number from a disk image in memory, with the map file's states, turned
 * into conditions, deciding which of them may be handed out.
 */
#include "disk/sector_source.h"

#include <algorithm>

namespace sx::disk {

static_assert(kMapSectors == kDiskSectors);

SectorConditions ConditionsOf(const SectorStates& states) {
  SectorConditions conditions;
  std::transform(states.begin(), states.end(), conditions.begin(), [](SectorState state) {
    switch (state) {
      case SectorState::kRead:
        return SectorCondition::kRead;
      case SectorState::kUnreadable:
        return SectorCondition::kUnreadable;
      default:
        return SectorCondition::kNotRead;
    }
  });
  return conditions;
}

// Neither the image nor the conditions are copied, so both must outlive the source.
ImageSectorSource::ImageSectorSource(std::span<const std::uint8_t> image,
                                     const SectorConditions* conditions)
    : image_(image), conditions_(conditions) {}

std::optional<SectorBytes> ImageSectorSource::Sector(int sectorNumber) {
  if (sectorNumber < 1 || sectorNumber > kDiskSectors) return std::nullopt;
  if (conditions_ && (*conditions_)[sectorNumber - 1] != SectorCondition::kRead)
    return std::nullopt;
  const std::size_t start = std::size_t(sectorNumber - 1) * kSectorBytes;
  // A sector cut off by the image's end counts as absent: sector 2 starts at byte 512, so an image
  // of 1000 bytes yields only sector 1.
  if (image_.size() < start + kSectorBytes) return std::nullopt;
  SectorBytes bytes;
  std::copy_n(image_.begin() + start, kSectorBytes, bytes.begin());
  return bytes;
}

}  // namespace sx::disk
