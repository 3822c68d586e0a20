#pragma once
// The sectors the program already knows without asking the drive: those held in the memory
// copy, and the FAT as the sector map holds it (read by the last disk check). A source for the
// directory walk that names what holds a sector under the pointer.
#include <optional>

#include "disk/fat.h"
#include "disk/sector_source.h"
#include "engine/shared_state.h"

namespace sx::engine {

class HeldSectorSource final : public disk::SectorSource {
 public:
  // `mapFatKnown`: the map's FAT entries were read in full (not built from an unreadable FAT).
  HeldSectorSource(const SharedState& state, bool mapFatKnown);
  // A sector of a FAT copy of the map's layout from the map's entries when they are known;
  // else a held sector's bytes; nothing otherwise.
  std::optional<disk::SectorBytes> Sector(int sectorNumber) override;

 private:
  const SharedState& state_;
  bool useMapFat_;
  std::optional<disk::FatImage> mapFat_;  // packed on first use
};

}  // namespace sx::engine
