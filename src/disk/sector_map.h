#pragma once
// The sector map the disk layer fills and reads: for every sector 1..2880 its area code (from
// the FAT), its 12-bit FAT entry (or system-area code) and its test state, and the FAT12 layout
// the map follows. The engine's shared state is built on it; the disk layer sees nothing else
// of that state.
#include <array>
#include <cstdint>
#include <optional>

#include "disk/layout.h"

namespace sx::disk {

template <typename T>
using PerSector = std::array<T, kDiskSectors + 1>;  // index 0 unused

// SectorArea codes.
namespace area {
constexpr int kBoot = 1;
constexpr int kFat2 = 2;
constexpr int kFree = 3;
constexpr int kUsed = 4;
constexpr int kFat1 = 5;
constexpr int kRoot = 6;
constexpr int kBad = 7;
}  // namespace area

// SectorTest states (1..3 stored) and the drawn-only cell codes (4..7).
namespace test {
constexpr int kNotTested = 1;
constexpr int kGood = 2;
constexpr int kBad = 3;
constexpr int kReading = 4;
constexpr int kWriting = 5;
constexpr int kVerifying = 6;
constexpr int kEditCursor = 7;
}  // namespace test

struct SectorMap {
  // The FAT12 layout the map follows; none when the disk has no FAT12 file system the program
  // knows, and then every sector is data in use.
  std::optional<Layout> DiskLayout = kStandardLayout;
  PerSector<int> SectorArea{};
  PerSector<int> SectorFat{};
  PerSector<int> SectorTest{};
};

}  // namespace sx::disk
