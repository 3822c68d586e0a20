#include "engine/held_sector_source.h"

#include <algorithm>

namespace sx::engine {

namespace {

// The map's FAT entries sit where the standard layout has them; a held boot sector that
// declares another layout puts the disk's FAT elsewhere.
bool MapLayoutIsTheDisks(const SharedState& state) {
  if (!state.SectorHeld[kBootSector]) return true;
  return disk::ReadLayout(state.MemoryImage(kBootSector)) == disk::kStandardLayout;
}

}  // namespace

HeldSectorSource::HeldSectorSource(const SharedState& state, bool mapFatKnown)
    : state_(state), useMapFat_(mapFatKnown && MapLayoutIsTheDisks(state)) {}

std::optional<disk::SectorBytes> HeldSectorSource::Sector(int sectorNumber) {
  if (sectorNumber < 1 || sectorNumber > kSectorCount) return std::nullopt;
  disk::SectorBytes bytes;
  const bool inFat = sectorNumber >= kFirstFat1 && sectorNumber <= kLastFat2;
  if (inFat && useMapFat_) {
    // The map's entries are the FAT as the program knows it now, marks made since included.
    if (!mapFat_) mapFat_ = disk::PackFat(state_.SectorFat);
    const int offset = (sectorNumber - kFirstFat1) % disk::kFatSectors * kSectorSize;
    std::copy_n(mapFat_->begin() + offset, kSectorSize, bytes.begin());
    return bytes;
  }
  if (!state_.SectorHeld[sectorNumber]) return std::nullopt;
  const std::span<const std::uint8_t> held = state_.MemoryImage(sectorNumber);
  std::copy_n(held.begin(), kSectorSize, bytes.begin());
  return bytes;
}

std::optional<disk::Layout> HeldLayout(disk::SectorSource& source) {
  const std::optional<disk::SectorBytes> boot = source.Sector(kBootSector);
  if (!boot) return disk::kStandardLayout;
  return disk::ReadLayout(*boot);
}

}  // namespace sx::engine
