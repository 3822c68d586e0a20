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
  // A held sector's bytes; a sector of either FAT copy from the map's entries when they are
  // known and the map's layout (the standard one) is the disk's; nothing otherwise.
  std::optional<disk::SectorBytes> Sector(int sectorNumber) override;

 private:
  const SharedState& state_;
  bool useMapFat_;
  std::optional<disk::FatImage> mapFat_;  // packed on first use
};

// The layout of the disk as far as the held sectors tell: the held boot sector's, the standard
// layout when the boot sector is not held, nothing when the held boot sector declares no FAT12
// layout of this disk.
std::optional<disk::Layout> HeldLayout(disk::SectorSource& source);

}  // namespace sx::engine
