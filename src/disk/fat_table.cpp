/*
 * Gathers one FAT from whichever copies can be read and decodes single 12-bit entries from it. The
 * constructor does all the reading and settles which sectors are known; Entry only consults that
 * stored state.
 */
#include "disk/fat_table.h"

#include <algorithm>

namespace sx::disk {

FatTable::FatTable(const Layout& layout, SectorSource& source, int firstCopy)
    : layout_(layout),
      bytes_(std::size_t(layout.FatBytes()), 0),
      known_(std::size_t(layout.sectorsPerFat), false) {
  for (int offset = 0; offset < layout.sectorsPerFat; ++offset) {
    for (int i = 0; i < layout.fatCount && !known_[offset]; ++i) {
      const int copy = (firstCopy + i) % layout.fatCount;
      const std::optional<SectorBytes> sector = source.Sector(layout.FirstFatSector(copy) + offset);
      if (!sector) continue;
      std::copy(sector->begin(), sector->end(), bytes_.begin() + offset * layout.sectorBytes);
      known_[offset] = true;
    }
    if (!known_[offset]) unknownSectors_.push_back(offset);
  }
}

std::optional<int> FatTable::Entry(int cluster) const {
  if (cluster < 0 || cluster > layout_.LastCluster()) return std::nullopt;
  const int at = cluster * 3 / 2;
  if (at + 1 >= layout_.FatBytes()) return std::nullopt;
  // An entry can straddle two sectors: with 512-byte sectors cluster 341 has bytes 511 and 512, so
  // both must be known.
  if (!known_[at / layout_.sectorBytes] || !known_[(at + 1) / layout_.sectorBytes])
    return std::nullopt;
  // Two entries share three bytes: cluster 2 takes the low 12 bits at byte 3, cluster 3 the high
  // 12 at byte 4.
  const int pair = bytes_[at] | bytes_[at + 1] << 8;
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

}  // namespace sx::disk
