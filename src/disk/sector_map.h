#pragma once
// The sector map the disk layer fills and reads: for every sector of the disk its area code (from
// the FAT), its 12-bit FAT entry (or system-area code) and its test state, and the FAT12 layout
// the map follows. The engine's shared state is built on it; the disk layer sees nothing else
// of that state.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "disk/layout.h"

namespace sx::disk {

// One value for every sector number 1..geometry.Sectors() of any disk; index 0 and the indexes
// past the disk's last sector are unused.
template <typename T>
using PerSector = std::array<T, kMaxDiskSectors + 1>;

// What a sector holds, as the FAT says: the SectorArea codes.
enum class SectorAreaCode : std::uint8_t {
  kBoot = 1,
  kFat2 = 2,
  kFree = 3,
  kUsed = 4,
  kFat1 = 5,
  kRoot = 6,
  kMarkedBad = 7,  // marked bad in the FAT (entry FF7), whatever a test found there
};

// What the test found: the SectorTest states (1..3, stored) and the cell codes that are only
// drawn while a transfer is under way or the EDIT cursor stands on the cell (4..7).
enum class SectorTestCode : std::uint8_t {
  kNotTested = 1,
  kGood = 2,
  kFailed = 3,  // its last transfer failed (a failed read, write or verify); the FAT may not know
  kReading = 4,
  kWriting = 5,
  kVerifying = 6,
  kEditCursor = 7,
};

// The digit a code is shown and stored as (the state dump, the cell pictures).
constexpr int ToDigit(SectorAreaCode code) {
  return static_cast<int>(code);
}
constexpr int ToDigit(SectorTestCode code) {
  return static_cast<int>(code);
}

struct SectorMap {
  // The geometry of the disk the map covers (the disk context's, given by the session).
  Geometry geometry = kGeometry1440;
  // The FAT12 layout the map follows; none when the disk has no FAT12 file system the program
  // knows, and then every sector is data in use.
  std::optional<Layout> DiskLayout = kStandardLayout;
  // Why DiskLayout is none: the rule ReadLayout found the boot sector breaking, or
  // kBootSectorUnreadable. Left as it was while the map has a layout.
  std::string NoLayoutReason;
  PerSector<SectorAreaCode> SectorArea{};
  PerSector<int> SectorFat{};
  PerSector<SectorTestCode> SectorTest{};
};

}  // namespace sx::disk
