#include "disk/sector_source.h"

#include <algorithm>

namespace sx::disk {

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

ImageSectorSource::ImageSectorSource(std::span<const std::uint8_t> image,
                                     const SectorConditions* conditions)
    : image_(image), conditions_(conditions) {}

std::optional<SectorBytes> ImageSectorSource::Sector(int sectorNumber) {
  const Geometry& g = kImageGeometry;
  if (!g.HoldsSector(sectorNumber)) return std::nullopt;
  if (conditions_ && (*conditions_)[sectorNumber - 1] != SectorCondition::kRead)
    return std::nullopt;
  const std::size_t start = std::size_t(g.OffsetOfSector(sectorNumber));
  if (image_.size() < start + std::size_t(g.sectorBytes)) return std::nullopt;
  SectorBytes bytes{};
  std::copy_n(image_.begin() + start, g.sectorBytes, bytes.begin());
  return bytes;
}

}  // namespace sx::disk
