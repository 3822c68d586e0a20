/*
 * Turns map-file states into sector conditions, and hands out single sectors of an in-memory
 * image, or nothing when one lies off the disk, was not read good or is cut short.
 */
#include "disk/sector_source.h"

#include <algorithm>

namespace sx::disk {

SectorConditions ConditionsOf(const SectorStates& states) {
  // States other than the two tested below stay not read.
  SectorConditions conditions(states.DiskGeometry(), SectorCondition::kNotRead);
  for (int n = 1; n <= states.Sectors(); ++n) {
    if (states[n] == SectorState::kRead) conditions[n] = SectorCondition::kRead;
    if (states[n] == SectorState::kUnreadable) conditions[n] = SectorCondition::kUnreadable;
  }
  return conditions;
}

// Keeps views only: the image bytes and the conditions must outlive the source.
ImageSectorSource::ImageSectorSource(std::span<const std::uint8_t> image,
                                     const SectorConditions* conditions, const Geometry& geometry)
    : image_(image),
      conditions_(conditions),
      geometry_(conditions ? conditions->DiskGeometry() : geometry) {}

std::optional<SectorBytes> ImageSectorSource::Sector(int sectorNumber) {
  const Geometry& g = geometry_;
  if (!g.HoldsSector(sectorNumber)) return std::nullopt;
  if (conditions_ && (*conditions_)[sectorNumber] != SectorCondition::kRead) return std::nullopt;
  const std::size_t start = std::size_t(g.OffsetOfSector(sectorNumber));
  if (image_.size() < start + std::size_t(g.sectorBytes)) return std::nullopt;
  // Zeroed first, so bytes past a shorter sector stay 0.
  SectorBytes bytes{};
  std::copy_n(image_.begin() + start, g.sectorBytes, bytes.begin());
  return bytes;
}

}  // namespace sx::disk
