#pragma once
// The FAT of a disk as far as it can be read: each sector of the table from the first copy (or
// the copy asked for), or from another copy at the same offset where that one is not
// available. An entry whose bytes lie in a sector that no copy gives is unknown.
#include <cstdint>
#include <optional>
#include <vector>

#include "disk/fat_entry.h"
#include "disk/layout.h"
#include "disk/sector_source.h"

namespace sx::disk {

class FatTable {
 public:
  // `firstCopy`: the copy each sector is taken from first (0-based; the others in their order).
  FatTable(const Layout& layout, SectorSource& source, int firstCopy = 0);

  // The 12-bit entry of cluster 0..LastCluster(), or nothing when its bytes were not available.
  std::optional<int> Entry(int cluster) const;
  // Offsets 0..sectorsPerFat-1 of the table's sectors that no copy gave.
  const std::vector<int>& UnknownSectors() const { return unknownSectors_; }

 private:
  Layout layout_;
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> known_;  // per sector offset
  std::vector<int> unknownSectors_;
};

}  // namespace sx::disk
