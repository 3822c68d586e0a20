/*
 * Answers from memory alone: the map's FAT entries come first, then held sectors, else nullopt.
 */
#include "engine/held_sector_source.h"

#include <algorithm>

namespace sx::engine {

// The state is kept by reference and must outlive this source.
HeldSectorSource::HeldSectorSource(const SharedState& state, bool mapFatKnown)
    : state_(state), useMapFat_(mapFatKnown && state.DiskLayout.has_value()) {}

std::optional<disk::SectorBytes> HeldSectorSource::Sector(int sectorNumber) {
  const disk::Geometry& geometry = state_.geometry;
  if (!geometry.HoldsSector(sectorNumber)) return std::nullopt;
  disk::SectorBytes bytes{};
  if (useMapFat_) {
    // The map's entries are the FAT as the program knows it now, marks made since included.
    const disk::Layout& layout = *state_.DiskLayout;
    const int first = layout.FirstFatSector(0);
    if (sectorNumber >= first && sectorNumber < layout.FirstRootSector()) {
      // The remainder folds every copy onto one FAT: with 9 sectors per FAT from sector 2, sector
      // 12 gives 10 % 9 = 1, so offset 512 for 512-byte sectors.
      const int offset = (sectorNumber - first) % layout.sectorsPerFat * geometry.sectorBytes;
      if (offset + geometry.sectorBytes <= disk::kFatBytes) {
        // Packed once per object, so marks made after this do not show in it.
        if (!mapFat_) mapFat_ = disk::PackFat(layout, state_.SectorFat);
        std::copy_n(mapFat_->begin() + offset, geometry.sectorBytes, bytes.begin());
        return bytes;
      }
    }
  }
  if (!state_.SectorHeld[sectorNumber]) return std::nullopt;
  const std::span<const std::uint8_t> held = state_.MemoryImage(sectorNumber);
  std::copy_n(held.begin(), geometry.sectorBytes, bytes.begin());
  return bytes;
}

}  // namespace sx::engine
